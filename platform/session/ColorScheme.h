#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusVariant;

// The desktop's light/dark preference: the "color-scheme" appearance setting of the
// settings portal (org.freedesktop.portal.Settings), read once without blocking and
// followed while it changes (signals of the portal that answered the read). Without a
// portal there is no preference.
class ColorScheme : public QObject {
    Q_OBJECT

public:
    // The portal's values.
    enum class Preference { None = 0, Dark = 1, Light = 2 };
    Q_ENUM(Preference)

    static inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString colorSchemeKey = QStringLiteral("color-scheme");

    // `service`: the portal's bus name (tests use one of their own).
    explicit ColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(), QString service = portalService,
                         QObject* parent = nullptr);

    Preference preference() const { return preference_; }
    // True once the first answer (or its absence) came in.
    bool isKnown() const { return known_; }

    // The portal's value as a preference; values it may add later count as none.
    static Preference fromPortalValue(const QVariant& value);

Q_SIGNALS:
    // The first answer, and every change after it.
    void changed(ColorScheme::Preference preference);

private Q_SLOTS:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& method);
    void settle(Preference preference);

    QDBusConnection bus_;
    QString service_;
    Preference preference_ = Preference::None;
    bool known_ = false;
};
