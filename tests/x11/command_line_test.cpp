// SPDX-License-Identifier: MIT
#include "tests/session/real_window.h"
#include "tests/session/tested_engine.h"

namespace {

using xtest::Process;

// The program run to its end without any display.
struct Ended {
    int status;
    std::string out, err;
};

Ended RunWithoutDisplay(std::vector<std::string> const& arguments)
{
    std::vector<std::string> argv { xtest::Engine() };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process program(argv, {}, { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" });
    auto const status = program.WaitExit(std::chrono::seconds(20));
    if (!status)
        return { -1, program.Stdout(), program.Stderr() };
    return { *status, program.Stdout(), program.Stderr() };
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay)
{
    Ended const help = RunWithoutDisplay({ "--help" });
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("Usage: zaveth-engine [options]\n", 0), 0u) << help.out;
    for (char const* part : { "--version", "Controls:", "one processor core", "Exit status:" })
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(RunWithoutDisplay({ "-h" }).out, help.out);

    Ended const version = RunWithoutDisplay({ "--version" });
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "zaveth-engine 1.0\n");
}

// Anything else on the command line is a mistake: status 2, what was wrong and the usage.
TEST(CommandLine, UnknownOptionsAndArgumentsAreErrors)
{
    for (std::vector<std::string> const& arguments : std::vector<std::vector<std::string>> {
             { "--bogus" }, { "-x" }, { "file.txt" }, { "--help=yes" } }) {
        SCOPED_TRACE(arguments[0]);
        Ended const ended = RunWithoutDisplay(arguments);
        EXPECT_EQ(ended.status, 2);
        EXPECT_EQ(ended.out, "");
        EXPECT_NE(
            ended.err.find("\nUsage: zaveth-engine [options] (try --help)\n"), std::string::npos)
            << ended.err;
        EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 2) << ended.err;
    }
}

TEST(CommandLine, NoDisplaySaysSoPlainly)
{
    Ended const ended = RunWithoutDisplay({});
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err,
        "zaveth-engine: no display to open the window on: neither DISPLAY (X11) nor "
        "WAYLAND_DISPLAY (Wayland) is set\n");
}

// A display that is named but cannot be opened: Qt's own report of it, then ours, without Qt's
// advice to reinstall.
TEST(CommandLine, UnreachableDisplaySaysSoWithoutAdviceToReinstall)
{
    Process program(
        { xtest::Engine() }, { { "DISPLAY", ":9999" } }, { "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" });
    auto const status = program.WaitExit(std::chrono::seconds(20));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    std::string const err = program.Stderr();
    EXPECT_NE(err.find("cannot open a window: no display could be opened"), std::string::npos)
        << err;
    EXPECT_EQ(err.find("einstall"), std::string::npos) << err;
}

// Qt's own options still reach Qt: -name sets the window's instance name. The class is the
// application's id, as its desktop entry and icons are named.
TEST(CommandLine, QtOptionsStillWorkAndTheWindowClassIsTheApplicationId)
{
    xtest::XSession x;
    Process program({ xtest::Engine(), "-platform", "xcb", "-name", "engine-test" },
        x.Environment(), { "QT_QPA_PLATFORM", "WAYLAND_DISPLAY" });
    auto const window = x.FindWindow(xtest::title, std::chrono::seconds(20), program.pid());
    ASSERT_TRUE(window) << program.Stderr();
    EXPECT_NE(
        x.Xprop(*window, "WM_CLASS").find("= \"engine-test\", \"org.zavethengine.zaveth_engine\""),
        std::string::npos)
        << x.Xprop(*window, "WM_CLASS");
}

} // namespace
