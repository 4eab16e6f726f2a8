// SPDX-License-Identifier: MIT
#include "tests/wayland/on_compositor.h"

#include <gtest/gtest.h>

namespace {

using xtest::Compositor;
using xtest::CompositorRequests;
using xtest::CompositorRequestsInBothStates;
using xtest::OnCompositor;
using xtest::OnCompositorThatMaximises;
using xtest::OnCompositorThatMinimises;
using xtest::OnCompositorWithAClose;
using xtest::OnCompositorWithAWindowMenu;
using xtest::TriedCompositorsThat;

// A compositor of this build's that the tests cannot run here (labwc before Debian 13, mutter
// from 49 on without its development kit): its runs are not among the tests, and this one,
// skipped, names it with the reason.
class NotTriedHere : public testing::TestWithParam<Compositor> { };

TEST_P(NotTriedHere, ItsRunsAreLeftOut)
{
    GTEST_SKIP() << *xtest::WhyNotTried(GetParam()) << ": its Wayland tests are left out";
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, NotTriedHere, testing::ValuesIn(xtest::UntriedCompositors()), xtest::CompositorName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(NotTriedHere);

// Here rather than beside one subject's tests: each suite's tests are spread over the files of
// several subjects, and a suite is instantiated once for all of them.
INSTANTIATE_TEST_SUITE_P(
    Wayland, OnCompositor, testing::ValuesIn(xtest::TriedCompositors()), xtest::CompositorName);

INSTANTIATE_TEST_SUITE_P(Wayland, CompositorRequests, testing::ValuesIn(xtest::TriedCompositors()),
    xtest::CompositorName);

// The tests of what some compositors do, on those alone.
INSTANTIATE_TEST_SUITE_P(Wayland, OnCompositorThatMaximises,
    testing::ValuesIn(TriedCompositorsThat(
        [](Compositor compositor) { return Grants(compositor, xtest::State::maximised); })),
    xtest::CompositorName);
INSTANTIATE_TEST_SUITE_P(Wayland, OnCompositorThatMinimises,
    testing::ValuesIn(TriedCompositorsThat(xtest::CanMinimise)), xtest::CompositorName);
INSTANTIATE_TEST_SUITE_P(Wayland, OnCompositorWithAClose,
    testing::ValuesIn(TriedCompositorsThat(xtest::CanClose)), xtest::CompositorName);
INSTANTIATE_TEST_SUITE_P(Wayland, OnCompositorWithAWindowMenu,
    testing::ValuesIn(TriedCompositorsThat(xtest::HasWindowMenu)), xtest::CompositorName);
INSTANTIATE_TEST_SUITE_P(Wayland, CompositorRequestsInBothStates,
    testing::ValuesIn(TriedCompositorsThat([](Compositor compositor) {
        return Grants(compositor, xtest::State::maximised)
            && Grants(compositor, xtest::State::full_screen);
    })),
    xtest::CompositorName);

} // namespace
