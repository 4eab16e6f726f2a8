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
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr char const* appearance = "org.freedesktop.appearance";
constexpr char const* colour_scheme = "color-scheme";

class PortalSettings final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
    Q_PROPERTY(uint version READ version CONSTANT)

public:
    explicit PortalSettings(uint scheme)
        : m_scheme(scheme)
    {
    }

    static uint version() { return 2; }

    void SetColorScheme(uint scheme)
    {
        m_scheme = scheme;
        emit SettingChanged(QString::fromLatin1(appearance), QString::fromLatin1(colour_scheme),
            QDBusVariant(m_scheme));
    }

public slots:
    // The portal's first way of reading, which wraps the value in one more variant.
    QDBusVariant Read(QString const& group, QString const& key)
    {
        return QDBusVariant(QVariant::fromValue(ReadOne(group, key)));
    }

    QDBusVariant ReadOne(QString const& group, QString const& key)
    {
        if (group != QLatin1String(appearance) || key != QLatin1String(colour_scheme)) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(m_scheme);
    }

signals:
    void SettingChanged(QString const& group, QString const& key, QDBusVariant const& value);

private:
    uint m_scheme;
};

class PortalControl final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zavethengine.PortalControl")

public:
    explicit PortalControl(PortalSettings& settings)
        : m_settings(settings)
    {
    }

public slots:
    void SetColorScheme(uint scheme) { m_settings.SetColorScheme(scheme); }

private:
    PortalSettings& m_settings;
};

} // namespace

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

#include "fake_settings_portal.moc"
