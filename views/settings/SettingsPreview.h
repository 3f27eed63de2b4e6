#pragma once

#include "panel/LabelSettings.h"

#include <QString>

namespace SettingsPreview {

// The label these settings would give, composed like the real one from fixed
// figures: "CPU 28% - GPU 5%", or "Brimlo" with nothing on.
QString previewLabel(const LabelSettings& settings);

} // namespace SettingsPreview
