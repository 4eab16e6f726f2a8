// SPDX-License-Identifier: MIT
#include "connections/x11_connection.h"

#include <QGuiApplication>

// Asks Qt for its X11 connection afresh on each call, null unless the platform is xcb, and flushes
// it if there.
xcb_connection_t* X11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void SendRequests()
{
    if (xcb_connection_t* connection = X11Connection())
        xcb_flush(connection);
}
