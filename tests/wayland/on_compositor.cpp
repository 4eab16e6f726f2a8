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
