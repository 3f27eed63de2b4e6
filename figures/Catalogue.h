#pragma once

#include "figures/Figure.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

// How a figure's colour follows its value; the views map the hues to colours.
enum class Hue : std::uint8_t { Mint, Cyan, Blue, Purple, Green, Teal, Indigo, Orange, Yellow, Red, Gray };
enum class TintRule : std::uint8_t {
    Fixed,       // always the figure's hue
    Usage,       // the hue below 70 % of full scale, yellow below 90 %, red above
    Temperature, // mint below 60 °C, yellow below 80 °C, red above
};

// How a number is written in the panel label.
enum class LabelStyle : std::uint8_t {
    Number, // prefix, the number in `format`, suffix
    Rate,   // prefix, then bytes per second scaled to B, K or M
};

// The figure's part of the panel label, where the user can put it there.
struct LabelForm {
    std::string_view option;       // the stored setting's member ("showCPU")
    std::string_view settingsText; // the settings window's check box
    LabelStyle style = LabelStyle::Number;
    std::string_view prefix;
    const char* format = "%.0f";
    std::string_view suffix;
    // The widest the part gets, which the label's width is kept at, and the width the
    // panel's title is padded to (what the figure realistically takes).
    std::string_view guide;
    std::string_view pad;
};

// A line of the quick-stats menu, for the figures that have one of their own.
struct MenuLine {
    std::string_view prefix;
    const char* format = "%.0f";
    std::string_view suffix;
    LabelStyle style = LabelStyle::Number;
};

// A card of the dashboard's fourth row, shown only when the machine measures it.
struct ExtraCard {
    std::string_view caption;
    const char* format = "%.0f";
    std::string_view unit;
    LabelStyle style = LabelStyle::Number;
};

struct FigureSpec {
    Figure id;
    std::string_view key;     // the figure's stable name: the wire, the series, the history
    std::string_view caption; // as the cards and alerts name it
    std::string_view unit;
    // What the history and the bars are drawn against: a value of fullScale fills them.
    double fullScale = 100;
    Hue hue = Hue::Gray;
    TintRule tint = TintRule::Fixed;
    std::optional<LabelForm> label;
    std::optional<MenuLine> menu;
    std::optional<ExtraCard> card;
    // The /metrics series for one value of the whole machine; empty where the series
    // is per device or the figure is the app's own.
    std::string_view seriesName;
    std::string_view seriesHelp;
    // Where the sample carries a figure of our own: that member of the object named
    // (figures/Wire.h). Empty for the outside tool's figures and for those the engine
    // derives itself (battery, network, volume).
    std::string_view wireObject;
    std::string_view wireMember;
    // What the wire's value is multiplied by to be the figure (a share to a percentage).
    double wireScale = 1;
};

namespace Catalogue {

const FigureSpec& spec(Figure f);
std::span<const FigureSpec> all();
// The figure whose label option is stored under `option`, if any.
std::optional<Figure> byLabelOption(std::string_view option);

} // namespace Catalogue
