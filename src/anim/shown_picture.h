// SPDX-License-Identifier: MIT
#pragma once

#include "anim/window.h"

namespace anim {

// The picture a front end has on screen. The loop shows the current slot's picture on every pass,
// also when the engine stands still: showing the same picture again would put the same pixels on
// screen, and a front end shows it only when it changes.
class ShownPicture {
public:
    // Whether `picture` is another than the one shown; from now on it is the one shown.
    bool Change(Picture const& picture)
    {
        if (&picture == m_picture)
            return false;
        m_picture = &picture;
        return true;
    }
    Picture const* get() const { return m_picture; }

private:
    Picture const* m_picture = nullptr;
};

} // namespace anim
