// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <fcntl.h>
#include <map>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The processes a test starts: the program under test, the servers and window managers round it
// and the tools that drive it. A Process ends, with whatever it started, when its object goes, so
// also when a test fails; every wait for one is bounded.
namespace xtest {

class Process {
public:
    // Starts `argv` with the current environment, changed by `set` and without `unset`; its
    // standard output and error go to files that Stdout() and Stderr() read.
    Process(std::vector<std::string> const& argv, std::map<std::string, std::string> const& set,
        std::vector<std::string> const& unset = {});
    ~Process();
    Process(Process const&) = delete;
    Process& operator=(Process const&) = delete;

    pid_t pid() const { return m_pid; }
    // The exit status (or 128 + signal) once it has ended, or nothing if it still runs after
    // `timeout`.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    bool Running();
    void Signal(int signal);
    // The processor time it has used so far, user and system, in seconds.
    double CpuSeconds() const;
    // Resident memory in KiB, from the kernel's view of the process.
    long ResidentKiB() const;
    // The most memory it held resident, in KiB, once it has ended.
    long PeakResidentKiB() const { return m_peak_resident_kib; }
    std::string Stdout() const;
    std::string Stderr() const;

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    long m_peak_resident_kib = -1;
    std::string m_stdout_path;
    std::string m_stderr_path;
};

// The result of a command run to its end.
struct Finished {
    int status;
    std::string out;
    std::string err;
};
Finished Run(std::vector<std::string> const& argv, std::map<std::string, std::string> const& set,
    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Starts `argv` as Process does, in a process group of its own, but with its descriptors as
// `actions` leave them: for a server that tells its starter on a descriptor of its own when it is
// ready. Its starter ends it and collects it.
pid_t Spawn(std::vector<std::string> const& argv, std::map<std::string, std::string> const& set,
    std::vector<std::string> const& unset, posix_spawn_file_actions_t* actions);

// A path under /tmp that no other call, and no other test process, is given: for a process's
// output, or a folder it works in.
std::string TempPath(char const* what);

// The resident memory of the process `pid` in KiB, from the kernel's view of it; -1 once it has
// gone.
long ResidentKiBOf(pid_t pid);

// Polls `done` every `every` until it holds or `timeout` has passed.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds timeout,
    std::chrono::milliseconds every = std::chrono::milliseconds(2))
{
    auto const deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(every);
    }
    return true;
}

// A file of /proc, read whole with the system's own calls: a stream's buffer throws where the
// process goes while it is read. Empty where it cannot be opened.
inline std::string ReadProcFile(std::string const& path)
{
    std::string text;
    int const file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return text;
    char buffer[4096];
    for (ssize_t got; (got = read(file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(file);
    return text;
}

} // namespace xtest
