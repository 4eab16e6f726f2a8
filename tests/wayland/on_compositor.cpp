// SPDX-License-Identifier: MIT
#include "on_compositor.h"

#include <gtest/gtest.h>

namespace {

using xtest::CompositorRequests;
using xtest::OnCompositor;

// Here rather than beside one subject's tests: each suite's tests are spread over the files of
// several subjects, and a suite is instantiated once for all of them.
INSTANTIATE_TEST_SUITE_P(
    Wayland, OnCompositor, testing::ValuesIn(xtest::TriedCompositors()), xtest::CompositorName);

INSTANTIATE_TEST_SUITE_P(Wayland, CompositorRequests, testing::ValuesIn(xtest::TriedCompositors()),
    xtest::CompositorName);

} // namespace
