// SPDX-License-Identifier: MIT
// A stand-in for the desktop's settings portal on a nested session's bus, which has none: it owns
// org.freedesktop.portal.Desktop, answers org.freedesktop.portal.Settings for the one setting
// GNOME's title bars follow, the appearance's color-scheme, and announces a change of it with
// SettingChanged, as the portal does when the user switches between light and dark.
//
//     fake_settings_portal SCHEME
//
// SCHEME is the color-scheme it starts with (0 no preference, 1 dark, 2 light). A test changes
// it while the program runs with the method SetColorScheme(u) of org.zavethengine.PortalControl
// at /org/zavethengine/PortalControl. It prints "ready" once it owns the portal's name.
#include "tests/wayland/fake_settings_portal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake_settings_portal SCHEME\n");
        return 2;
    }
    // Known by name, so that the bus exports the signal that carries it.
    qRegisterMetaType<QDBusVariant>();
    PortalSettings settings(static_cast<uint>(std::strtoul(argv[1], nullptr, 10)));
    PortalControl control(settings);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                | QDBusConnection::ExportAllProperties)
        || !bus.registerObject(QStringLiteral("/org/zavethengine/PortalControl"), &control,
            QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(
            stderr, "cannot serve the portal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
