/*
 * Stores the window's place as four numbers in the user defaults and puts it back, falling back to
 * the top right corner when the stored text is absent or does not decode.
 */
#include "dashboard/MainWindowFrame.h"

#include "platform/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

namespace MainWindowFrame {

QString encode(const QRect& frame)
{
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

std::optional<QRect> decode(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Only the size is limited; a negative x or y is valid, as on a screen left of the primary
    // one.
    if (v[2] <= 0 || v[3] <= 0 || v[2] > 100000 || v[3] > 100000)
        return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

QRect firstPlacement(const QRect& area)
{
    // QRect::right() would be one less than this. An area at 0,25 of 1440 by 875 places the window
    // at 610,35.
    const int right = area.x() + area.width();
    return QRect(right - firstSize.width() - firstMargin, area.y() + firstMargin, firstSize.width(),
                 firstSize.height());
}

void restore(QWidget* window, UserDefaults& defaults)
{
    const std::optional<QString> text = defaults.text(key);
    std::optional<QRect> frame = text ? decode(*text) : std::nullopt;
    if (!frame) {
        window->resize(firstSize);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window->move(firstPlacement(screen->availableGeometry()).topLeft());
        return;
    }
    window->resize(frame->size().expandedTo(window->minimumSize()));
    window->move(frame->topLeft());
}

void save(const QWidget* window, UserDefaults& defaults)
{
    // pos() includes the window frame and size() does not, matching move() and resize() in
    // restore().
    defaults.setText(key, encode(QRect(window->pos(), window->size())));
}

} // namespace MainWindowFrame
