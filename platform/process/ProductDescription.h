#pragma once

#include <QString>

// The one-paragraph description of Brimlo for the about window, naming the platform
// it actually runs on.
QString productDescription();
