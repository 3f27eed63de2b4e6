// Writes Brimlo's mark as hicolor theme icons: IconRender <dir> <size>...
// gives <dir>/<size>x<size>/apps/com.brimlo.app.png for each size.
#include "panel/AppIcon.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

// Exits with 2 for bad arguments and with 1 when a file cannot be written. The first failure ends
// the run, and icons written before it stay.
int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIR SIZE...\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        // Text that does not start with a number gives 0, which the range check refuses.
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > 4096) {
            std::fprintf(stderr, "not an icon size: %s\n", argv[i]);
            return 2;
        }
        // Both %2 take the size: 48 gives 48x48.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        const QString file = dir + QStringLiteral("/com.brimlo.app.png");
        if (!QDir().mkpath(dir) || !AppIcon::image(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
