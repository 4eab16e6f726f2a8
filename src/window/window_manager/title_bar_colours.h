// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QFileSystemWatcher;
class QPalette;

// The colours of a window's title bar, as the desktop paints its own windows' bars.
struct TitleBarColours {
    QColor active_background;
    QColor active_text;
    QColor inactive_background;
    QColor inactive_text;

    bool operator==(TitleBarColours const&) const = default;
};

enum class ColourScheme { light, dark };

// GNOME's: the bar of Adwaita's header bars, light or dark.
TitleBarColours AdwaitaTitleBar(ColourScheme scheme);
// KDE's: the [WM] colours of the user's colour scheme, read from the text of kdeglobals; the
// ones it leaves out are Breeze's.
TitleBarColours KdeTitleBar(QString const& kdeglobals);
// Anywhere else: the neutral bar of the desktop's widget colours.
TitleBarColours NeutralTitleBar(QPalette const& palette);
// The settings portal's color-scheme: 1 prefers dark, anything else light.
ColourScheme SchemeOfPortal(unsigned preference);

// Follows the desktop's title bar colours while the window is open: GNOME's colour scheme from
// the settings portal over the session bus, KDE's kdeglobals file, and says when they change.
class DesktopTitleBarColours final : public QObject {
    Q_OBJECT

public:
    enum class Desktop { gnome, kde, other };
    // The desktop the session says it is (XDG_CURRENT_DESKTOP).
    static Desktop CurrentDesktop();

    explicit DesktopTitleBarColours(Desktop desktop, QObject* parent = nullptr);
    ~DesktopTitleBarColours() override;

    TitleBarColours colours() const { return m_colours; }

signals:
    void changed(TitleBarColours colours);

private:
    // Connected by name to the portal's signal over the bus.
    Q_SLOT void PortalSettingChanged(
        QString const& group, QString const& key, QDBusVariant const& value);
    void Follow(TitleBarColours colours);
    void AskPortal();
    void ReadKdeglobals();

    Desktop m_desktop;
    TitleBarColours m_colours;
    QString m_kdeglobals;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
};
