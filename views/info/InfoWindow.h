#pragma once

#include "engine/ServerSample.h"

#include <QPointer>
#include <QWidget>

#include <optional>

// The dashboard's hardware info window. The first call creates it from the chip
// description of `sample` (none before the first sample) and stores it in `window`;
// later calls bring it forward with the model of `sample`. Either way it takes the
// stay-on-top level `floating`.
void openInfoWindow(QPointer<QWidget>& window, const ServerSample* sample, bool floating);
