// SPDX-License-Identifier: MIT
#include "tests/session/process.h"
#include "tests/session/tested_engine.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using xtest::Process;

// weston with a runtime folder of its own, where its socket is, and the environment that makes a
// Qt program its native Wayland client. It ends, and its folder goes, with this object.
class Weston {
public:
    Weston(std::string const& name, std::vector<std::string> const& options,
        std::map<std::string, std::string> environment)
        : m_runtime(std::filesystem::temp_directory_path()
            / ("zaveth-" + name + "-" + std::to_string(getpid())))
        , m_socket("zaveth-" + name)
    {
        std::filesystem::create_directories(m_runtime);
        std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all);
        environment["XDG_RUNTIME_DIR"] = m_runtime.string();
        std::vector<std::string> argv { "weston", "--socket=" + m_socket };
        argv.insert(argv.end(), options.begin(), options.end());
        m_weston.emplace(argv, environment, std::vector<std::string> { "WAYLAND_DISPLAY" });
    }

    ~Weston()
    {
        m_weston.reset();
        std::filesystem::remove_all(m_runtime);
    }

    Weston(Weston const&) = delete;
    Weston& operator=(Weston const&) = delete;

    std::map<std::string, std::string> ClientEnvironment() const
    {
        return { { "XDG_RUNTIME_DIR", m_runtime.string() }, { "WAYLAND_DISPLAY", m_socket },
            { "QT_QPA_PLATFORM", "wayland" } };
    }

    bool Listening() const { return std::filesystem::exists(m_runtime / m_socket); }
    std::string Stderr() const { return m_weston->Stderr(); }

private:
    std::filesystem::path m_runtime;
    std::string m_socket;
    std::optional<Process> m_weston;
};

// A Wayland compositor with no seat at all, weston's headless one: nothing ever gives a window
// the keyboard focus, so the window waits for its first activation for as long as it is open.
class HeadlessWeston {
public:
    HeadlessWeston()
        : m_weston("headless", { "--backend=headless-backend.so", "--no-config" }, {})
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!m_weston.Listening() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!m_weston.Listening())
            throw std::runtime_error("weston did not start: " + m_weston.Stderr());
    }

    std::map<std::string, std::string> Environment() const { return m_weston.ClientEnvironment(); }

private:
    Weston m_weston;
};

// The window comes up as a native Wayland client, named by the application id, and then waits
// asleep for an activation that never comes.
TEST(HeadlessWayland, WaitingForActivationCostsNoProcessor)
{
    HeadlessWeston weston;
    auto environment = weston.Environment();
    // The client's side of the protocol, written to standard error, shows when the window is up:
    // named, as a desktop's window, and committed after that.
    environment["WAYLAND_DEBUG"] = "client";
    Process program({ xtest::Engine() }, environment, { "DISPLAY" });
    auto const up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto const named = [&] { return program.Stderr().find(".set_app_id("); };
    while (named() == std::string::npos
        || program.Stderr().find(".commit()", named()) == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), up) << "no window\n" << program.Stderr();
        ASSERT_TRUE(program.Running()) << program.Stderr();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(
        program.Stderr().find("set_app_id(\"org.zavethengine.zaveth_engine\")"), std::string::npos);

    double const before = program.CpuSeconds();
    auto const start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    double const seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double const share = (program.CpuSeconds() - before) / seconds;
    std::cout << "  processor use while waiting: " << share * 100 << " %\n";
    EXPECT_LT(share, 0.05);
    ASSERT_TRUE(program.Running()) << program.Stderr();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 128 + SIGTERM);
}

} // namespace
