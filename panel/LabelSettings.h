#pragma once

#include "figures/Figure.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

class SettingsStore;

// The text placed between two parts of the status item's label. The raw text is
// also what is stored.
enum class StatSeparator { none, hyphen, pipe, slash };

namespace StatSeparators {
// In the order the settings picker lists them.
inline constexpr std::array<StatSeparator, 4> all = {
    StatSeparator::none, StatSeparator::hyphen, StatSeparator::pipe, StatSeparator::slash};

QString rawValue(StatSeparator separator);
QString label(StatSeparator separator);
// Any other text is no separator at all.
std::optional<StatSeparator> fromRawValue(const QString& raw);
} // namespace StatSeparators

// Which figures the status item's label shows, and how they are separated. The
// figures that can be shown are those with a label form in the catalogue.
struct LabelSettings {
    std::array<bool, kFigureCount> shown = defaultShown();
    StatSeparator separator = StatSeparator::hyphen;

    bool& show(Figure f) { return shown[figureIndex(f)]; }
    bool show(Figure f) const { return shown[figureIndex(f)]; }
    static constexpr std::array<bool, kFigureCount> defaultShown()
    {
        std::array<bool, kFigureCount> on{};
        on[figureIndex(Figure::Cpu)] = true;
        return on;
    }

    bool operator==(const LabelSettings&) const = default;

    // The stored value, or the defaults as a whole when it is missing or unreadable.
    static LabelSettings load(const SettingsStore& defaults);
    static LabelSettings load();
    void save(SettingsStore& defaults) const;
    void save() const;

    // The stored JSON form.
    QByteArray toJson() const;
    // Strict: every member present with its type, except the options added since the
    // first stored form (missing ones are off); unknown members are ignored.
    static std::optional<LabelSettings> fromJson(const QByteArray& json);

    static inline const QString defaultsKey = QStringLiteral("brimlo.menuBarSettings");
};

Q_DECLARE_METATYPE(LabelSettings)
