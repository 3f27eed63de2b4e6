#pragma once

#include "menubar/MenuBarSettings.h"

#include <QString>

namespace SettingsPreview {

// The label these settings would give, composed like the real one from fixed
// figures: "CPU 28% - GPU 5%", or "Brimlo" with nothing on.
QString previewLabel(const MenuBarSettings& settings);

} // namespace SettingsPreview
