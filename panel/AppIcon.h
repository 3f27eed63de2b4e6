#pragma once

#include <QIcon>
#include <QImage>

// Brimlo's square mark: three rising bars on a rounded dark tile. Drawn rather than
// loaded so every size is crisp and nothing can go missing at run time.
namespace AppIcon {
QImage image(int size);
// Every size drawn at its first use.
QIcon icon();
} // namespace AppIcon
