#pragma once

#include "engine/ProcessList.h"
#include "views/tui/CellGrid.h"

#include <QtGlobal>

struct CardsModel;

// What the terminal dashboard shows besides the model.
struct DashboardChrome {
    qint64 intervalMs = 1000; // the refresh choice; a value none of the four has marks none
    bool help = false;        // the keys instead of the cards
    bool processes = true;    // the processes table under the cards, where there is room
    ProcessOrder processOrder = ProcessOrder::Cpu;
};

// The dashboard as text: the header (title, subtitle, live state), the fifteen cards
// with their captions, values, details and a chart or bar each in its tint, and the
// footer with the refresh choice; below the cards the processes, where there is room
// (see processRows()) once a list is known. A terminal too small for any layout gets a one-line message with
// the sizes that fit.
CellGrid drawDashboard(const CardsModel& model, const DashboardChrome& chrome, int columns, int rows,
                       const ProcessList* processes = nullptr);
// The rows the processes table takes at this size with these cards; 0: none is drawn.
int processRows(const CardsModel& model, const DashboardChrome& chrome, int columns, int rows);

// The refresh choices, as the window offers them.
struct RefreshChoice {
    char key;
    qint64 ms;
    const char* text;
};
inline constexpr RefreshChoice kRefreshChoices[] = {{'1', 500, "0.5s"}, {'2', 1000, "1s"}, {'3', 2000, "2s"}, {'4', 5000, "5s"}};
