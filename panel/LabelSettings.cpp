/*
 * Turns the label settings into compact JSON and back, and keeps that JSON under one key of a
 * settings store. Both directions walk the catalogue and use the row's option name as the member
 * name, so a figure without a label form is neither written nor read. Reading is all or nothing:
 * when fromJson() refuses the value, load() returns the defaults, so no half-read settings reach a
 * caller.
 */
#include "panel/LabelSettings.h"

#include "figures/Catalogue.h"
#include "platform/files/SettingsStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace StatSeparators {

QString rawValue(StatSeparator separator)
{
    switch (separator) {
    case StatSeparator::none: return QStringLiteral(" ");
    case StatSeparator::hyphen: return QStringLiteral(" - ");
    case StatSeparator::pipe: return QStringLiteral(" | ");
    case StatSeparator::slash: return QStringLiteral(" / ");
    }
    // Reached only by a value outside the enum, which then gets the hyphen's text.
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

std::optional<StatSeparator> fromRawValue(const QString& raw)
{
    // Whole texts are compared, spaces included: " | " gives pipe, but "|" without its spaces
    // gives nothing.
    for (StatSeparator s : all) {
        if (rawValue(s) == raw)
            return s;
    }
    return std::nullopt;
}

} // namespace StatSeparators

namespace {

// The options of the first stored form: a stored value without one of them is not ours.
constexpr std::array kFirstOptions = {Figure::Cpu,     Figure::Gpu,     Figure::CpuTemp,
                                      Figure::GpuTemp, Figure::Ram,     Figure::SysPower,
                                      Figure::Battery, Figure::NetDown, Figure::NetUp};

bool firstOption(Figure f)
{
    return std::find(kFirstOptions.begin(), kFirstOptions.end(), f) != kFirstOptions.end();
}

QLatin1String optionName(const FigureSpec& row)
{
    // The length is passed along, so the text needs no terminating zero. The result points at the
    // row's characters and must not outlive them.
    return QLatin1String(row.label->option.data(), static_cast<qsizetype>(row.label->option.size()));
}

} // namespace

QByteArray LabelSettings::toJson() const
{
    QJsonObject o;
    for (const FigureSpec& row : Catalogue::all()) {
        if (row.label)
            o.insert(optionName(row), show(row.id));
    }
    o.insert(QLatin1String("separator"), StatSeparators::rawValue(separator));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<LabelSettings> LabelSettings::fromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A JSON array also parses without error, hence the separate check for an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();

    LabelSettings s;
    for (const FigureSpec& row : Catalogue::all()) {
        if (!row.label)
            continue;
        const QJsonValue v = o.value(optionName(row));
        // Three outcomes for an option that is not a boolean: one of the first options fails the
        // whole read, missing or not; a later one fails it if present, for example stored as 1; a
        // later one that is missing reads as off.
        if (v.isBool())
            s.show(row.id) = v.toBool();
        else if (firstOption(row.id) || !v.isUndefined())
            return std::nullopt;
        else
            s.show(row.id) = false;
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

LabelSettings LabelSettings::load(const SettingsStore& defaults)
{
    const std::optional<QByteArray> stored = defaults.data(defaultsKey);
    if (!stored)
        return {};
    return fromJson(*stored).value_or(LabelSettings{});
}

LabelSettings LabelSettings::load()
{
    return load(SettingsStore::standard());
}

void LabelSettings::save(SettingsStore& defaults) const
{
    defaults.setData(defaultsKey, toJson());
}

void LabelSettings::save() const
{
    save(SettingsStore::standard());
}
