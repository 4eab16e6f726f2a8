// SPDX-License-Identifier: MIT
// A test killed mid-run, as ctest kills one past its time limit, leaves nothing running: not its
// X server, window manager or compositor, not a session bus or what that started, not the program.
#include "tests/session/process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A process as /proc shows it; its id and start time name it even once the id is used again.
struct Seen {
    pid_t pid = 0;
    pid_t parent = 0;
    std::string start;
    char state = '?';
    std::string name;

    friend bool operator<(Seen const& a, Seen const& b) { return a.pid < b.pid; }
};

std::optional<Seen> Look(pid_t pid)
{
    std::string const stat = xtest::ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    auto const open = stat.find('(');
    auto const close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return std::nullopt;
    Seen seen;
    seen.pid = pid;
    seen.name = stat.substr(open + 1, close - open - 1);
    // After the name: the state (3rd field), the parent (4th), ..., the start time (22nd).
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 3)
            seen.state = field.front();
        else if (i == 4)
            seen.parent = static_cast<pid_t>(std::stol(field));
        else if (i == 22)
            seen.start = field;
    }
    return seen;
}

// Every process below `root`, its children, theirs and so on.
std::set<Seen> Descendants(pid_t root)
{
    std::multimap<pid_t, Seen> children;
    for (auto const& entry : std::filesystem::directory_iterator("/proc")) {
        std::string const name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (auto const seen = Look(static_cast<pid_t>(std::stol(name))))
            children.emplace(seen->parent, *seen);
    }
    std::set<Seen> found;
    std::vector<pid_t> parents { root };
    while (!parents.empty()) {
        pid_t const parent = parents.back();
        parents.pop_back();
        auto const [first, last] = children.equal_range(parent);
        for (auto child = first; child != last; ++child)
            if (found.insert(child->second).second)
                parents.push_back(child->second.pid);
    }
    return found;
}

// Still running: there, the same process, and not merely waiting to be collected.
bool Running(Seen const& process)
{
    auto const now = Look(process.pid);
    return now && now->start == process.start && now->state != 'Z';
}

struct Victim {
    std::string name;
    std::vector<std::string> command;
    std::map<std::string, std::string> environment;
    // The processes whose names show the test is well under way: its servers and the program.
    std::set<std::string> under_way;
};

void PrintTo(Victim const& victim, std::ostream* out)
{
    *out << victim.name;
}

std::string const program_name = geteuid() == 0 ? "program" : "zaveth-engine";

std::vector<Victim> Victims()
{
    // A long test of each kind, killed long before its end: the program's ten starts in a row
    // under openbox, and seeded sequences of each compositor's requests, a hundred of them.
    auto const on = [](std::string const& compositor, std::set<std::string> under_way) {
        under_way.insert("Xvfb");
        return Victim { compositor,
            { ZAVETH_WAYLAND_TESTS,
                "--gtest_filter=Wayland/CompositorRequests.RandomSequencesLeaveItRunning/"
                    + compositor },
            { { "ZAVETH_SOAK_SEQUENCES", "100" } }, std::move(under_way) };
    };
    return {
        { "openbox",
            { ZAVETH_REAL_WINDOW_TESTS,
                "--gtest_filter=Thirty/StartReliability.TenStartsInARow/0" },
            {}, { "Xvfb", "openbox", "zaveth-engine" } },
        // On a session bus of its own, which starts the settings' service.
        on("mutter", { "dbus-daemon", "mutter", "zaveth-engine" }),
        // As an unprivileged user where the tests run as root, the program too, from a copy.
        on("sway", { "sway", program_name }),
        on("kwin", { "dbus-daemon", "kwin_wayland", "zaveth-engine" }),
        // A script that ctest runs as a test, behind the guard, with children of its own.
        { "script", { ZAVETH_SESSION_GUARD, "--", "sh", "-c", "sleep 600 & sleep 600 & wait" }, {},
            { "sleep" } },
    };
}

class KilledTest : public testing::TestWithParam<Victim> { };

TEST_P(KilledTest, LeavesNothingRunning)
{
    Victim const& victim = GetParam();
    xtest::Process test(victim.command, victim.environment);
    // Everything it had started, as it went, each as last seen (a process takes the name of what
    // it runs once it runs it); the moment before the kill counts most.
    std::map<pid_t, Seen> started;
    auto const look = [&] {
        std::set<std::string> names;
        for (Seen const& process : Descendants(test.pid())) {
            started[process.pid] = process;
            names.insert(process.name);
        }
        return names;
    };
    bool const under_way = xtest::WaitFor(
        [&] {
            std::set<std::string> const names = look();
            return std::includes(
                names.begin(), names.end(), victim.under_way.begin(), victim.under_way.end());
        },
        60s);
    ASSERT_TRUE(under_way) << "the test never got under way: " << test.Stdout() << test.Stderr();
    look();
    test.Signal(SIGKILL);
    ASSERT_TRUE(test.WaitExit(5s)) << "the test outlived SIGKILL";

    std::vector<Seen> left;
    bool const nothing_left = xtest::WaitFor(
        [&] {
            // What this process inherited as the killed test's subreaper is collected here.
            while (waitpid(-1, nullptr, WNOHANG) > 0) { }
            left.clear();
            for (auto const& [pid, process] : started)
                if (Running(process))
                    left.push_back(process);
            return left.empty();
        },
        15s);
    std::string running;
    for (Seen const& process : left)
        running += " " + process.name + " (" + std::to_string(process.pid) + ")";
    EXPECT_TRUE(nothing_left) << "still running 15 s after the test was killed:" << running;
    std::cout << "  " << started.size() << " processes it had started, " << left.size()
              << " left running\n";
    // Whatever failed, nothing of it stays: the guard's work, done by hand.
    for (Seen const& process : left)
        kill(process.pid, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Sessions, KilledTest, testing::ValuesIn(Victims()),
    [](testing::TestParamInfo<Victim> const& row) { return row.param.name; });

} // namespace
