/*
 * Restores a window's stored frame when it is attached, then stores the frame again as the window
 * is shown, moved or resized. Attaching decodes the text, fits the size to the window's limits and
 * the place to the screens, and only then adds the event filter that writes later changes. Both
 * halves share one key, so two windows attached under the same name to the same store overwrite
 * each other's frame.
 */
#include "platform/widgets/FrameAutosave.h"

#include "platform/files/SettingsStore.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace {

// Larger than any screen; a bigger number is a damaged value, not a window.
constexpr int kLargestSide = 100000;

// Owned by the window as its child, so it goes when the window does. It holds the store by
// reference, so the store must outlive the window.
class FrameKeeper : public QObject {
public:
    FrameKeeper(QWidget* window, QString key, SettingsStore& defaults)
        : QObject(window), window_(window), key_(std::move(key)), defaults_(defaults)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Placement before the window is shown is ours, not the user's; a minimised
        // window's place is the desktop's.
        if (watched == window_ && window_->isVisible() && !window_->isMinimized()
            && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize))
            defaults_.setText(key_, FrameAutosave::encode(QRect(window_->pos(), window_->size())));
        // The filter only watches: true would keep the event from the window itself.
        return false;
    }

private:
    QWidget* window_;
    QString key_;
    SettingsStore& defaults_;
};

int distanceToArea(const QRect& area, const QPoint& p)
{
    // Zero between the edges, else the pixels beyond the nearer one: for an area from 0 to 1919, x
    // = 2000 gives 81.
    const int dx = std::max({area.left() - p.x(), 0, p.x() - area.right()});
    const int dy = std::max({area.top() - p.y(), 0, p.y() - area.bottom()});
    return dx + dy;
}

QList<QRect> usableAreas()
{
    QList<QRect> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        areas << screen->availableGeometry();
    return areas;
}

} // namespace

namespace FrameAutosave {

QString key(const QString& name)
{
    return QStringLiteral("NSWindow Frame ") + name;
}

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
        // Negative positions are valid, as a screen can lie left of or above the primary one.
        if (!ok || v[i] < -kLargestSide || v[i] > kLargestSide)
            return std::nullopt;
    }
    if (v[2] <= 0 || v[3] <= 0)
        return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

QRect ontoScreens(const QRect& frame, const QList<QRect>& areas)
{
    if (areas.isEmpty())
        return frame;
    // The title bar, with the close button at one end, whole on the screens (one or
    // several side by side); a screen that shrank, or a larger scale, can leave it out.
    QRegion titleBar(QRect(frame.x(), frame.y(), frame.width(), std::min(frame.height(), reachableEdge)));
    // What remains is the part no screen shows. A strip from 1800 to 2199 over two 1920-wide
    // screens side by side leaves nothing, so that frame stays put.
    for (const QRect& area : areas)
        titleBar -= area;
    if (titleBar.isEmpty())
        return frame;
    const QRect* nearest = &areas.first();
    for (const QRect& area : areas) {
        if (distanceToArea(area, frame.center()) < distanceToArea(*nearest, frame.center()))
            nearest = &area;
    }
    const QSize size = frame.size().boundedTo(nearest->size());
    // Bounding the size first keeps the upper limit from falling below the lower one, which
    // std::clamp requires. On a 1920-wide area at 0, a 400-wide frame at x = 1800 moves to 1520.
    const int x = std::clamp(frame.x(), nearest->left(), nearest->left() + nearest->width() - size.width());
    const int y = std::clamp(frame.y(), nearest->top(), nearest->top() + nearest->height() - size.height());
    return QRect(QPoint(x, y), size);
}

bool hasFrame(const QString& name, const SettingsStore& defaults)
{
    // Tells only that some text is stored; attach still uses the first placement when that text
    // does not decode.
    return defaults.text(key(name)).has_value();
}

void attach(QWidget* window, const QString& name, SettingsStore& defaults, const FirstPlacement& first)
{
    const std::optional<QString> text = defaults.text(key(name));
    if (const std::optional<QRect> stored = text ? decode(*text) : std::nullopt) {
        const bool resizable = window->minimumSize() != window->maximumSize();
        const QSize size = resizable ? stored->size().expandedTo(window->minimumSize()).boundedTo(window->maximumSize())
                                     : window->size();
        const QRect frame = ontoScreens(QRect(stored->topLeft(), size), usableAreas());
        if (resizable)
            window->resize(frame.size());
        window->move(frame.topLeft());
    } else if (first) {
        first(window);
    }
    new FrameKeeper(window, key(name), defaults);
}

void attach(QWidget* window, const QString& name)
{
    attach(window, name, SettingsStore::standard());
}

} // namespace FrameAutosave
