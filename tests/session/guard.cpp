// SPDX-License-Identifier: MIT
// The guard of a test's processes (guard.h), in two uses:
//
//     session_guard --watch PID MARK [PATTERN...]
//         Started by a test process PID for itself, as its child: waits until PID has ended, then
//         ends every process that carries MARK and removes what the shell patterns name (the
//         test's scratch files).
//     session_guard -- COMMAND [ARG...]
//         In front of a script that ctest runs as a test: marks it, leaves a guard behind and
//         becomes COMMAND, with the same process id, so that ctest's signals reach the script
//         itself; whatever the script started ends with it.
//
// Processes are asked to end first (SIGTERM, and SIGCONT for one that was stopped), so that a
// server removes its socket and lock; what is still there two seconds later is killed.
#include "tests/session/guard.h"

#include "tests/session/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <glob.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The time the process started, in clock ticks after boot: with its id, a name no other process
// has had.
std::string StartTime(pid_t pid)
{
    std::string const stat = xtest::ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command's name, which is in parentheses and may hold anything: the
    // start time is the 22nd field, the 20th after the name.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) { }
    return field;
}

// The processes, other than this one, whose environment carries the mark. A process that has
// ended and not yet been collected shows no environment.
std::vector<pid_t> Marked(std::string const& mark)
{
    std::string const entry = std::string(xtest::owner_variable) + "=" + mark;
    std::vector<pid_t> marked;
    DIR* proc = opendir("/proc");
    if (!proc)
        return marked;
    while (dirent const* found = readdir(proc)) {
        char* end = nullptr;
        long const pid = std::strtol(found->d_name, &end, 10);
        if (*end != '\0' || pid <= 0 || pid == getpid())
            continue;
        std::string const environment
            = xtest::ReadProcFile("/proc/" + std::string(found->d_name) + "/environ");
        std::size_t at = 0;
        while (at < environment.size()) {
            std::size_t const next = environment.find('\0', at);
            std::size_t const length = (next == std::string::npos ? environment.size() : next) - at;
            if (environment.compare(at, length, entry) == 0) {
                marked.push_back(static_cast<pid_t>(pid));
                break;
            }
            at += length + 1;
        }
    }
    closedir(proc);
    return marked;
}

std::string Names(std::vector<pid_t> const& pids)
{
    std::string names;
    for (pid_t const pid : pids) {
        std::string name = xtest::ReadProcFile("/proc/" + std::to_string(pid) + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        names += (names.empty() ? "" : ", ") + name + " (" + std::to_string(pid) + ")";
    }
    return names;
}

void EndMarked(std::string const& mark, pid_t owner)
{
    std::vector<pid_t> left = Marked(mark);
    if (left.empty())
        return;
    std::fprintf(stderr, "session guard: test process %d has ended, ending what it left: %s\n",
        static_cast<int>(owner), Names(left).c_str());
    for (pid_t const pid : left) {
        kill(pid, SIGTERM);
        kill(pid, SIGCONT);
    }
    // Each look reads every process's environment: one every 20 ms.
    if (xtest::WaitFor([&] { return Marked(mark).empty(); }, 2s, 20ms))
        return;
    // Killed until none is left, also what one of them started as it went.
    bool const gone = xtest::WaitFor(
        [&] {
            left = Marked(mark);
            for (pid_t const pid : left)
                kill(pid, SIGKILL);
            return left.empty();
        },
        10s, 20ms);
    if (!gone)
        std::fprintf(
            stderr, "session guard: still running after SIGKILL: %s\n", Names(left).c_str());
}

// Waits until `parent`, the process this guard watches, has ended: its descriptor turns readable
// then, or where the kernel has none, this guard gets another parent.
void WaitForTheEndOf(pid_t parent)
{
    int const descriptor = static_cast<int>(syscall(SYS_pidfd_open, parent, 0));
    if (descriptor >= 0 && getppid() == parent) {
        pollfd ended { descriptor, POLLIN, 0 };
        while (poll(&ended, 1, -1) < 0 && errno == EINTR) { }
        return;
    }
    while (getppid() == parent)
        std::this_thread::sleep_for(50ms);
}

void Guard(pid_t parent, std::string const& mark, std::vector<std::string> const& patterns)
{
    // Out of the test's process group, which a terminal's Ctrl+C reaches: the guard's work starts
    // when the test has ended.
    setpgid(0, 0);
    WaitForTheEndOf(parent);
    EndMarked(mark, parent);
    for (std::string const& pattern : patterns) {
        glob_t found {};
        if (glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found) == 0)
            for (std::size_t i = 0; i < found.gl_pathc; ++i) {
                std::error_code ignored;
                std::filesystem::remove_all(found.gl_pathv[i], ignored);
            }
        globfree(&found);
    }
}

int Usage()
{
    std::fprintf(stderr,
        "usage: session_guard --watch PID MARK [PATTERN...] | session_guard -- COMMAND [ARG...]\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string> const args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "--watch") {
        pid_t const parent = static_cast<pid_t>(std::stol(args[1]));
        Guard(parent, args[2], std::vector<std::string>(args.begin() + 3, args.end()));
        return 0;
    }
    if (args.size() < 2 || args[0] != "--")
        return Usage();
    pid_t const self = getpid();
    std::string const mark = std::to_string(self) + "-" + StartTime(self);
    setenv(xtest::owner_variable, mark.c_str(), 1);
    pid_t const guard = fork();
    if (guard < 0) {
        std::perror("session_guard: fork");
        return 125;
    }
    if (guard == 0) {
        int const nothing = open("/dev/null", O_RDWR);
        dup2(nothing, STDIN_FILENO);
        dup2(nothing, STDOUT_FILENO);
        close(nothing);
        Guard(self, mark, {});
        return 0;
    }
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "session_guard: cannot run %s: %s\n", argv[2], std::strerror(errno));
    return 127;
}
