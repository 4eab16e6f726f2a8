// SPDX-License-Identifier: MIT
#include "x_session.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

using xtest::Process;

// A Wayland compositor with no seat at all, weston's headless one: nothing ever gives a window
// the keyboard focus, so the window waits for its first activation for as long as it is open.
class HeadlessWeston {
public:
    HeadlessWeston()
        : m_runtime(
            std::filesystem::temp_directory_path() / ("zaveth-wayland-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(m_runtime);
        std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all);
        m_weston.emplace(std::vector<std::string> { "weston", "--backend=headless-backend.so",
                             "--socket=" + socket, "--no-config" },
            std::map<std::string, std::string> { { "XDG_RUNTIME_DIR", m_runtime.string() } },
            std::vector<std::string> { "DISPLAY", "WAYLAND_DISPLAY" });
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(m_runtime / socket)
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!std::filesystem::exists(m_runtime / socket))
            throw std::runtime_error("weston did not start: " + m_weston->Stderr());
    }

    ~HeadlessWeston()
    {
        m_weston.reset();
        std::filesystem::remove_all(m_runtime);
    }

    HeadlessWeston(HeadlessWeston const&) = delete;
    HeadlessWeston& operator=(HeadlessWeston const&) = delete;

    std::map<std::string, std::string> Environment() const
    {
        return { { "XDG_RUNTIME_DIR", m_runtime.string() }, { "WAYLAND_DISPLAY", socket },
            { "QT_QPA_PLATFORM", "wayland" } };
    }

private:
    static inline std::string const socket = "zaveth-test";
    std::filesystem::path m_runtime;
    std::optional<Process> m_weston;
};

// The window comes up as a native Wayland client, named by the application id, and then waits
// asleep for an activation that never comes.
TEST(HeadlessWayland, WaitingForActivationCostsNoProcessor)
{
    HeadlessWeston weston;
    auto environment = weston.Environment();
    // The client's side of the protocol, written to standard error, shows when the window is up.
    environment["WAYLAND_DEBUG"] = "client";
    Process program({ ZAVETH_ENGINE }, environment, { "DISPLAY" });
    auto const up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (program.Stderr().find("wl_surface@") == std::string::npos
        || program.Stderr().find(".commit()") == std::string::npos) {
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
