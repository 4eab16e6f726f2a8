// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QString>

// The settings portal's one setting that GNOME's title bars follow, as the portal serves it.
class PortalSettings final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
    Q_PROPERTY(uint version READ version CONSTANT)

public:
    static constexpr char const* appearance = "org.freedesktop.appearance";
    static constexpr char const* colour_scheme = "color-scheme";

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

    // The portal's first way of reading, which wraps the value in one more variant.
    Q_SLOT QDBusVariant Read(QString const& group, QString const& key)
    {
        return QDBusVariant(QVariant::fromValue(ReadOne(group, key)));
    }

    Q_SLOT QDBusVariant ReadOne(QString const& group, QString const& key)
    {
        if (group != QLatin1String(appearance) || key != QLatin1String(colour_scheme)) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(m_scheme);
    }

    Q_SIGNAL void SettingChanged(
        QString const& group, QString const& key, QDBusVariant const& value);

private:
    uint m_scheme;
};

// What a test changes the setting with.
class PortalControl final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zavethengine.PortalControl")

public:
    explicit PortalControl(PortalSettings& settings)
        : m_settings(settings)
    {
    }

    Q_SLOT void SetColorScheme(uint scheme) { m_settings.SetColorScheme(scheme); }

private:
    PortalSettings& m_settings;
};
