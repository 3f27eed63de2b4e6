#pragma once

#include "alerts/AlertRule.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>

class SettingsStore;

// Every rule and the terminal bell, as the user set them.
struct AlertSettings {
    std::array<AlertRule, kAlertKindCount> rules = defaultRules();
    // In a terminal, an alert also rings the bell.
    bool bell = true;

    bool operator==(const AlertSettings&) const = default;

    AlertRule& rule(AlertKind kind) { return rules[AlertKinds::index(kind)]; }
    const AlertRule& rule(AlertKind kind) const { return rules[AlertKinds::index(kind)]; }

    static std::array<AlertRule, kAlertKindCount> defaultRules();

    // The stored JSON form.
    QByteArray toJson() const;
    // Forgiving per rule: a rule that is missing or unreadable keeps its defaults, and
    // a number out of range is brought into it, so one bad entry costs no other.
    static AlertSettings fromJson(const QByteArray& json);

    // A store without the key (every file from before alerts) gives the defaults.
    static AlertSettings load(const SettingsStore& defaults);
    void save(SettingsStore& defaults) const;

    static inline const QString defaultsKey = QStringLiteral("brimlo.alertSettings");
};

// The live settings the alerts and the settings tab share. Every assignment notifies.
class AlertPreferences : public QObject {
    Q_OBJECT

public:
    // Loads from the store, which must outlive this object.
    explicit AlertPreferences(SettingsStore& defaults, QObject* parent = nullptr);

    // The application's, over SettingsStore::standard().
    static AlertPreferences& shared();

    const AlertSettings& settings() const { return settings_; }
    // Stores at once: the tab has no "Apply".
    void setSettings(const AlertSettings& settings);

Q_SIGNALS:
    void settingsChanged();

private:
    SettingsStore& defaults_;
    AlertSettings settings_;
};
