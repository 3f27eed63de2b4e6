#pragma once

#include "alerts/AlertEngine.h"

#include <QString>

#include <vector>

// What the user is told when rules fire: one message however many fired at once.
struct AlertMessage {
    QString summary; // "CPU temperature reached 90 °C", or "3 alerts"
    QString body;    // one line per rule: the figure and the rule it broke
    QString line;    // the whole message on one line, for a terminal
    bool critical = false;

    // Empty firings give an empty message.
    static AlertMessage compose(const std::vector<AlertFiring>& fired);
};
