// SPDX-License-Identifier: MIT
#pragma once

// What the tests' processes carry so that none outlives the test that started it. Each test
// process, and each script that ctest runs as a test, has a guard of its own (guard.cpp): a small
// process that waits for the test's end, however it comes (its last line, a failure, ctest's
// SIGKILL at its time limit, a crash), and then ends every process still running that carries
// the test's mark in its environment. The mark passes down to whatever those processes start in
// turn (a session bus under dbus-run-session, the services it starts, a compositor's own helpers,
// a program run as another user), which neither process groups nor a parent-death signal reach.
namespace xtest {

// The environment variable that carries the mark: the test process's id and start time, which no
// other process shares while the test may have something running.
inline constexpr char const* owner_variable = "ZAVETH_TEST_OWNER";

} // namespace xtest
