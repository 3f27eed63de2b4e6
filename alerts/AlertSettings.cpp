/*
 * Keeps the alert rules and the bell as one JSON value in the settings store. AlertPreferences
 * holds the live copy: it loads once at construction, and each change then replaces the copy,
 * saves it and signals. Rules are stored under their kind's key, not its index, so the enum's
 * order does not matter to stored data.
 */
#include "alerts/AlertSettings.h"

#include "platform/files/SettingsStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A stored number as a whole number in [low, high], or none.
std::optional<int> storedInt(const QJsonValue& v, int low, int high)
{
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    // Clamped before the cast, because casting a double outside int's range is undefined. With
    // limits 0 and 3600, 29.6 becomes 30, 5000 becomes 3600 and -4 becomes 0.
    return static_cast<int>(std::clamp(std::round(v.toDouble()), double(low), double(high)));
}

} // namespace

std::array<AlertRule, kAlertKindCount> AlertSettings::defaultRules()
{
    std::array<AlertRule, kAlertKindCount> rules;
    for (AlertKind kind : AlertKinds::all)
        rules[AlertKinds::index(kind)] = AlertKinds::info(kind).defaults;
    return rules;
}

QByteArray AlertSettings::toJson() const
{
    QJsonObject stored;
    for (AlertKind kind : AlertKinds::all) {
        const AlertRule& r = rule(kind);
        QJsonObject o;
        o.insert(QLatin1String("on"), r.on);
        if (AlertKinds::info(kind).hasThreshold)
            o.insert(QLatin1String("threshold"), r.threshold);
        o.insert(QLatin1String("duration"), r.durationS);
        stored.insert(QLatin1String(AlertKinds::info(kind).key), o);
    }
    QJsonObject top;
    top.insert(QLatin1String("rules"), stored);
    top.insert(QLatin1String("bell"), bell);
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

AlertSettings AlertSettings::fromJson(const QByteArray& json)
{
    AlertSettings s;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // Empty or malformed text, or a top level that is not an object, gives the defaults
    // throughout.
    if (!doc.isObject())
        return s;
    const QJsonObject top = doc.object();
    if (const QJsonValue bell = top.value(QLatin1String("bell")); bell.isBool())
        s.bell = bell.toBool();
    const QJsonObject stored = top.value(QLatin1String("rules")).toObject();
    for (AlertKind kind : AlertKinds::all) {
        const AlertKindInfo& info = AlertKinds::info(kind);
        const QJsonValue v = stored.value(QLatin1String(info.key));
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        const QJsonValue on = o.value(QLatin1String("on"));
        const auto duration = storedInt(o.value(QLatin1String("duration")), 0, kAlertMaxDurationS);
        // A kind without a threshold has none stored, so its default is filled in; otherwise the
        // check below would reject the whole entry.
        const auto threshold = info.hasThreshold
            ? storedInt(o.value(QLatin1String("threshold")), info.minThreshold, info.maxThreshold)
            : std::optional<int>(info.defaults.threshold);
        // An entry counts only as a whole: if its duration is a string, a valid "on" beside it is
        // dropped too and the rule keeps its defaults.
        if (!on.isBool() || !duration || !threshold)
            continue;
        s.rule(kind) = AlertRule{on.toBool(), *threshold, *duration};
    }
    return s;
}

AlertSettings AlertSettings::load(const SettingsStore& defaults)
{
    const std::optional<QByteArray> stored = defaults.data(defaultsKey);
    return stored ? fromJson(*stored) : AlertSettings{};
}

void AlertSettings::save(SettingsStore& defaults) const
{
    defaults.setData(defaultsKey, toJson());
}

AlertPreferences::AlertPreferences(SettingsStore& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), settings_(AlertSettings::load(defaults))
{
}

AlertPreferences& AlertPreferences::shared()
{
    static AlertPreferences preferences(SettingsStore::standard());
    return preferences;
}

void AlertPreferences::setSettings(const AlertSettings& settings)
{
    // Replaced before the signal, so a slot that reads settings() gets the new rules. The signal
    // goes out even when nothing differs.
    settings_ = settings;
    settings_.save(defaults_);
    Q_EMIT settingsChanged();
}
