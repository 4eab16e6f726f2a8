// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

// The X server connection Qt's window talks over, or none where there is no X11 (Wayland) or
// where a platform offers the X11 interface without a connection (offscreen).
xcb_connection_t* X11Connection();

// A reply from xcb, freed as xcb asks.
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> Owned(Reply* reply)
{
    return { reply, &std::free };
}
