// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

// The X server connection Qt's window talks over, or none where there is no X11 (Wayland) or
// where a platform offers the X11 interface without a connection (offscreen).
xcb_connection_t* X11Connection();

// Sends the requests Qt has queued on the X server connection now, rather than when it next looks
// for events; nothing where there is no X11.
void SendRequests();

// A reply from xcb, freed as xcb asks.
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> Owned(Reply* reply)
{
    return { reply, &std::free };
}
