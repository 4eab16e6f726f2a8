// SPDX-License-Identifier: MIT
#include "window/window_manager/title_bar_colours.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPalette>
#include <QSettings>
#include <QStandardPaths>

namespace {

constexpr char const* portal_service = "org.freedesktop.portal.Desktop";
constexpr char const* portal_path = "/org/freedesktop/portal/desktop";
constexpr char const* portal_settings = "org.freedesktop.portal.Settings";
constexpr char const* appearance = "org.freedesktop.appearance";
constexpr char const* colour_scheme = "color-scheme";

// A colour of kdeglobals, "r,g,b", which QSettings reads as a list of three.
std::optional<QColor> KdeColour(QSettings const& settings, QString const& key)
{
    QStringList parts = settings.value(key).toStringList();
    if (parts.size() == 1)
        parts = parts.front().split(u',');
    if (parts.size() < 3)
        return std::nullopt;
    int channel[3] {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        channel[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || channel[i] < 0 || channel[i] > 255)
            return std::nullopt;
    }
    return QColor(channel[0], channel[1], channel[2]);
}

// The portal answers Read with the value inside one more variant.
QVariant Unwrapped(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

// libadwaita's header bar (Debian 12's GNOME 43): its background and its text, 80 % black on the
// light bar; the backdrop of an inactive window is the window's own background, its text faded
// to half.
TitleBarColours AdwaitaTitleBar(ColourScheme scheme)
{
    if (scheme == ColourScheme::dark)
        return { QColor(0x30, 0x30, 0x30), QColor(0xff, 0xff, 0xff), QColor(0x24, 0x24, 0x24),
            QColor(0x92, 0x92, 0x92) };
    return { QColor(0xeb, 0xeb, 0xeb), QColor(0x2f, 0x2f, 0x2f), QColor(0xfa, 0xfa, 0xfa),
        QColor(0x96, 0x96, 0x96) };
}

TitleBarColours KdeTitleBar(QString const& kdeglobals)
{
    // Breeze, the colours KDE uses where the user's scheme names none.
    TitleBarColours colours { QColor(227, 229, 231), QColor(35, 38, 41), QColor(239, 240, 241),
        QColor(112, 125, 138) };
    if (kdeglobals.isEmpty() || !QFile::exists(kdeglobals))
        return colours;
    QSettings const settings(kdeglobals, QSettings::IniFormat);
    for (auto [key, colour] : { std::pair { "WM/activeBackground", &colours.active_background },
             std::pair { "WM/activeForeground", &colours.active_text },
             std::pair { "WM/inactiveBackground", &colours.inactive_background },
             std::pair { "WM/inactiveForeground", &colours.inactive_text } })
        if (auto const read = KdeColour(settings, QString::fromLatin1(key)))
            *colour = *read;
    return colours;
}

TitleBarColours NeutralTitleBar(QPalette const& palette)
{
    return { palette.color(QPalette::Active, QPalette::Window),
        palette.color(QPalette::Active, QPalette::WindowText),
        palette.color(QPalette::Inactive, QPalette::Window),
        palette.color(QPalette::Disabled, QPalette::WindowText) };
}

ColourScheme SchemeOfPortal(unsigned preference)
{
    return preference == 1 ? ColourScheme::dark : ColourScheme::light;
}

DesktopTitleBarColours::Desktop DesktopTitleBarColours::CurrentDesktop()
{
    QStringList const desktops
        = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    for (QString const& desktop : desktops) {
        if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return Desktop::gnome;
        if (desktop.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
            return Desktop::kde;
    }
    return Desktop::other;
}

DesktopTitleBarColours::DesktopTitleBarColours(Desktop desktop, QObject* parent)
    : QObject(parent)
    , m_desktop(desktop)
{
    switch (m_desktop) {
    case Desktop::gnome:
        m_colours = AdwaitaTitleBar(ColourScheme::light);
        AskPortal();
        break;
    case Desktop::kde:
        m_kdeglobals = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/kdeglobals");
        ReadKdeglobals();
        break;
    case Desktop::other:
        m_colours = NeutralTitleBar(QPalette());
        break;
    }
}

DesktopTitleBarColours::~DesktopTitleBarColours() = default;

void DesktopTitleBarColours::Follow(TitleBarColours colours)
{
    if (colours == m_colours)
        return;
    m_colours = colours;
    emit changed(m_colours);
}

// Asked without waiting: the bar is painted light until the answer comes, and follows every
// change the portal announces from then on. Where there is no session bus or no portal, it stays
// light.
void DesktopTitleBarColours::AskPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Qt's bus finds the slot's argument types by name, and knows QDBusVariant's only once it
    // has been registered: until then it connects nothing, and no change would ever arrive.
    qRegisterMetaType<QDBusVariant>();
    if (!bus.connect(QString::fromLatin1(portal_service), QString::fromLatin1(portal_path),
            QString::fromLatin1(portal_settings), QStringLiteral("SettingChanged"), this,
            SLOT(PortalSettingChanged(QString, QString, QDBusVariant))))
        qWarning("the title bar cannot follow the desktop's colour scheme: %s",
            qPrintable(bus.lastError().message()));
    QDBusMessage read = QDBusMessage::createMethodCall(QString::fromLatin1(portal_service),
        QString::fromLatin1(portal_path), QString::fromLatin1(portal_settings),
        QStringLiteral("Read"));
    read << QString::fromLatin1(appearance) << QString::fromLatin1(colour_scheme);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            QDBusPendingReply<QDBusVariant> const reply = *call;
            if (!reply.isError())
                Follow(AdwaitaTitleBar(SchemeOfPortal(Unwrapped(reply.argumentAt(0)).toUInt())));
            call->deleteLater();
        });
}

void DesktopTitleBarColours::PortalSettingChanged(
    QString const& group, QString const& key, QDBusVariant const& value)
{
    if (group == QLatin1String(appearance) && key == QLatin1String(colour_scheme))
        Follow(AdwaitaTitleBar(SchemeOfPortal(Unwrapped(value.variant()).toUInt())));
}

// KDE writes a new kdeglobals when the user picks another scheme: the folder is watched, since a
// file replaced by another is no longer the one watched.
void DesktopTitleBarColours::ReadKdeglobals()
{
    m_colours = KdeTitleBar(m_kdeglobals);
    m_watcher = std::make_unique<QFileSystemWatcher>();
    m_watcher->addPath(QFileInfo(m_kdeglobals).absolutePath());
    if (QFile::exists(m_kdeglobals))
        m_watcher->addPath(m_kdeglobals);
    auto const reread = [this] {
        if (QFile::exists(m_kdeglobals) && !m_watcher->files().contains(m_kdeglobals))
            m_watcher->addPath(m_kdeglobals);
        Follow(KdeTitleBar(m_kdeglobals));
    };
    connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, reread);
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, reread);
}
