/*
 * Converts the menu bar settings to and from compact JSON and keeps that JSON under one key of the
 * defaults store. Writing and reading walk the same table of flags, so both sides agree on the
 * keys. Reading is all or nothing: one missing or mistyped entry rejects the whole text, and load
 * then gives the default settings.
 */
#include "menubar/MenuBarSettings.h"

#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace StatSeparators {

// This text is also the stored form of the separator, so after a change here, settings saved with
// the old text no longer decode.
QString rawValue(StatSeparator separator)
{
    switch (separator) {
    case StatSeparator::none: return QStringLiteral(" ");
    case StatSeparator::hyphen: return QStringLiteral(" - ");
    case StatSeparator::pipe: return QStringLiteral(" | ");
    case StatSeparator::slash: return QStringLiteral(" / ");
    }
    return QStringLiteral(" - ");
}

QString label(StatSeparator separator)
{
    switch (separator) {
    case StatSeparator::none: return QStringLiteral("None");
    case StatSeparator::hyphen: return QStringLiteral("Hyphen  ( - )");
    case StatSeparator::pipe: return QStringLiteral("Pipe  ( | )");
    case StatSeparator::slash: return QStringLiteral("Slash  ( / )");
    }
    return {};
}

// The match is exact, spaces included: " | " gives pipe, while "|" gives no separator at all.
std::optional<StatSeparator> fromRawValue(const QString& raw)
{
    for (StatSeparator s : all) {
        if (rawValue(s) == raw)
            return s;
    }
    return std::nullopt;
}

} // namespace StatSeparators

namespace {

struct StoredFlag {
    const char* name;
    bool MenuBarSettings::*member;
};

// Each name is a JSON key that fromJson requires, so after a flag is added or renamed here, text
// saved earlier is rejected. The array size has to match the list: too small does not compile, and
// too large leaves entries with null pointers.
constexpr std::array<StoredFlag, 9> flags = {{
    {"showCPU", &MenuBarSettings::showCPU},
    {"showGPU", &MenuBarSettings::showGPU},
    {"showCPUTemp", &MenuBarSettings::showCPUTemp},
    {"showGPUTemp", &MenuBarSettings::showGPUTemp},
    {"showRAM", &MenuBarSettings::showRAM},
    {"showPower", &MenuBarSettings::showPower},
    {"showBattery", &MenuBarSettings::showBattery},
    {"showNetDown", &MenuBarSettings::showNetDown},
    {"showNetUp", &MenuBarSettings::showNetUp},
}};

} // namespace

QByteArray MenuBarSettings::toJson() const
{
    QJsonObject o;
    for (const StoredFlag& f : flags)
        o.insert(QLatin1String(f.name), this->*f.member);
    o.insert(QLatin1String("separator"), StatSeparators::rawValue(separator));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<MenuBarSettings> MenuBarSettings::fromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A top-level array parses without an error, hence the separate check for an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();

    MenuBarSettings s;
    for (const StoredFlag& f : flags) {
        const QJsonValue v = o.value(QLatin1String(f.name));
        // A missing key yields an undefined value, which fails this test too; 1 and "true" are
        // refused rather than converted.
        if (!v.isBool())
            return std::nullopt;
        s.*f.member = v.toBool();
    }
    const QJsonValue sep = o.value(QLatin1String("separator"));
    if (!sep.isString())
        return std::nullopt;
    const auto separator = StatSeparators::fromRawValue(sep.toString());
    if (!separator)
        return std::nullopt;
    s.separator = *separator;
    return s;
}

MenuBarSettings MenuBarSettings::load(const UserDefaults& defaults)
{
    const std::optional<QByteArray> stored = defaults.data(defaultsKey);
    if (!stored)
        return {};
    // Text that does not decode ends like no text at all, in default settings, and the stored
    // bytes stay as they are until a save.
    return fromJson(*stored).value_or(MenuBarSettings{});
}

MenuBarSettings MenuBarSettings::load()
{
    return load(UserDefaults::standard());
}

void MenuBarSettings::save(UserDefaults& defaults) const
{
    defaults.setData(defaultsKey, toJson());
}

void MenuBarSettings::save() const
{
    save(UserDefaults::standard());
}
