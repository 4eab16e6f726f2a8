// SPDX-License-Identifier: MIT
#include "tests/session/process.h"

#include "tests/session/guard.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xtest {

namespace {

    // What exec and posix_spawn take: pointers into `strings`, which outlive them, ending in null.
    std::vector<char*> NullTerminated(std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;
        pointers.reserve(strings.size() + 1);
        for (auto& text : strings)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    std::string ReadFile(std::string const& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // This test process's mark (guard.h): its id and start time.
    std::string const& OwnMark()
    {
        static std::string const mark = [] {
            std::string const stat = ReadFile("/proc/self/stat");
            // The start time is the 22nd field, the 20th after the command's name.
            std::istringstream fields(stat.substr(stat.rfind(')') + 2));
            std::string field;
            for (int i = 3; i <= 22 && fields >> field; ++i) { }
            return std::to_string(getpid()) + "-" + field;
        }();
        return mark;
    }

    // Starts this test process's guard, once, before its first child: whatever carries the mark
    // ends when this process ends, however it ends, and the scratch files of this process and of
    // its nested compositors go.
    void StartGuard()
    {
        static std::once_flag started;
        std::call_once(started, [] {
            std::string const pid = std::to_string(getpid());
            std::vector<std::string> args { ZAVETH_SESSION_GUARD, "--watch", pid, OwnMark(),
                "/tmp/zaveth-test-" + pid + "-*",
                (std::filesystem::temp_directory_path() / ("zaveth-*-" + pid)).string() };
            std::vector<char*> argp = NullTerminated(args);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawnattr_t attributes;
            posix_spawnattr_init(&attributes);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
            // Without the mark of a test that started this one, whose guard would otherwise end
            // this guard with this test, maybe before its work is done.
            std::vector<char*> envp;
            std::string const marked = std::string(owner_variable) + "=";
            for (char** entry = environ; *entry; ++entry)
                if (std::string_view(*entry).substr(0, marked.size()) != marked)
                    envp.push_back(*entry);
            envp.push_back(nullptr);
            pid_t guard = -1;
            int const error
                = posix_spawn(&guard, argp[0], &actions, &attributes, argp.data(), envp.data());
            posix_spawnattr_destroy(&attributes);
            posix_spawn_file_actions_destroy(&actions);
            if (error != 0)
                throw std::runtime_error(
                    std::string("cannot start the session guard: ") + std::strerror(error));
        });
    }

} // namespace

std::string TempPath(char const* what)
{
    static int serial = 0;
    return "/tmp/zaveth-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + "-"
        + what;
}

long ResidentKiBOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

pid_t Spawn(std::vector<std::string> const& argv, std::map<std::string, std::string> const& set,
    std::vector<std::string> const& unset, posix_spawn_file_actions_t* actions)
{
    StartGuard();
    std::map<std::string, std::string> marked = set;
    marked[owner_variable] = OwnMark();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string const variable(*entry);
        std::string const name = variable.substr(0, variable.find('='));
        if (!marked.contains(name) && std::find(unset.begin(), unset.end(), name) == unset.end())
            environment.push_back(variable);
    }
    for (auto const& [name, value] : marked)
        environment.push_back(std::string(name).append("=").append(value));
    std::vector<char*> envp = NullTerminated(environment);
    std::vector<std::string> args = argv;
    std::vector<char*> argp = NullTerminated(args);
    // Each in a process group of its own, with whatever it starts (a compositor under
    // dbus-run-session, its bus), so that all of it can be ended together.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    int const error = posix_spawnp(&pid, argp[0], actions, &attributes, argp.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    return pid;
}

Process::Process(std::vector<std::string> const& argv,
    std::map<std::string, std::string> const& set, std::vector<std::string> const& unset)
    : m_stdout_path(TempPath("out"))
    , m_stderr_path(TempPath("err"))
{
    // What a process leaves behind when it ends (a bus under dbus-run-session) becomes ours, not
    // init's, so that we can collect it: an init that does not would keep it as a zombie.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, 1, m_stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(
        &actions, 2, m_stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    m_pid = Spawn(argv, set, unset, &actions);
    posix_spawn_file_actions_destroy(&actions);
}

Process::~Process()
{
    // Asked to end first, as a session's end would: a compositor then takes its bus down.
    if (Running()) {
        ::kill(-m_pid, SIGTERM);
        if (!WaitExit(std::chrono::seconds(3))) {
            ::kill(-m_pid, SIGKILL);
            WaitExit(std::chrono::seconds(5));
        }
    }
    // Whatever it started and left behind goes too, and is collected.
    ::kill(-m_pid, SIGKILL);
    WaitFor(
        [&] {
            while (waitpid(-m_pid, nullptr, WNOHANG) > 0) { }
            return ::kill(-m_pid, 0) != 0;
        },
        std::chrono::seconds(5));
    std::remove(m_stdout_path.c_str());
    std::remove(m_stderr_path.c_str());
}

std::optional<int> Process::WaitExit(std::chrono::milliseconds timeout)
{
    WaitFor([&] { return !Running(); }, timeout);
    return m_status;
}

bool Process::Running()
{
    if (m_status)
        return false;
    int status = 0;
    rusage usage {};
    if (wait4(m_pid, &status, WNOHANG, &usage) != m_pid)
        return true;
    m_peak_resident_kib = usage.ru_maxrss;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

void Process::Signal(int signal)
{
    ::kill(m_pid, signal);
}

double Process::CpuSeconds() const
{
    std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The fields after the command name, which is in parentheses and may hold spaces: user and
    // system time are the 12th and 13th of them, in clock ticks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12)
            ticks += std::stol(field);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long Process::ResidentKiB() const
{
    return ResidentKiBOf(m_pid);
}

std::string Process::Stdout() const
{
    return ReadFile(m_stdout_path);
}
std::string Process::Stderr() const
{
    return ReadFile(m_stderr_path);
}

Finished Run(std::vector<std::string> const& argv, std::map<std::string, std::string> const& set,
    std::chrono::milliseconds timeout)
{
    Process process(argv, set);
    auto const status = process.WaitExit(timeout);
    if (!status)
        throw std::runtime_error(argv[0] + " did not finish in time");
    return { *status, process.Stdout(), process.Stderr() };
}

} // namespace xtest
