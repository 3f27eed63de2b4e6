/*
 * Restores a window's stored position and size once, then leaves an event filter on the window
 * that writes later changes back under the same key. Restoring comes before the filter is
 * installed, so the restore itself is not stored.
 */
#include "platform/FrameAutosave.h"

#include "platform/UserDefaults.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// A child of the window, so Qt deletes it with the window. The store is held by reference and must
// outlive it.
class FrameKeeper : public QObject {
public:
    FrameKeeper(QWidget* window, QString key, UserDefaults& defaults)
        : QObject(window), window_(window), key_(std::move(key)), defaults_(defaults)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && window_->isVisible()
            && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Hide)) {
            // pos() includes the window frame and size() does not, matching what move() and
            // resize() take, so a restored window does not drift.
            const QRect r(window_->pos(), window_->size());
            defaults_.setText(key_, QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
        }
        return false;
    }

private:
    QWidget* window_;
    QString key_;
    UserDefaults& defaults_;
};

} // namespace

namespace FrameAutosave {

QString key(const QString& name)
{
    return QStringLiteral("NSWindow Frame ") + name;
}

bool hasFrame(const QString& name, const UserDefaults& defaults)
{
    return defaults.text(key(name)).has_value();
}

void attach(QWidget* window, const QString& name, UserDefaults& defaults)
{
    if (const auto text = defaults.text(key(name))) {
        const QStringList parts = text->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A bad part is appended as 0 and ends the loop: "10 20 x 300" leaves three values and
        // fails the count, "10 20 300 x" leaves a height of 0.
        QList<int> values;
        for (const QString& part : parts) {
            bool ok = false;
            values << part.toInt(&ok);
            if (!ok)
                break;
        }
        // A frame kept from a screen that is gone would put the window out of reach.
        if (values.size() == 4 && values[2] > 0 && values[3] > 0
            && QGuiApplication::screenAt(QPoint(values[0], values[1]))) {
            if (window->minimumSize() != window->maximumSize())
                window->resize(values[2], values[3]);
            window->move(values[0], values[1]);
        }
    }
    new FrameKeeper(window, key(name), defaults);
}

void attach(QWidget* window, const QString& name)
{
    attach(window, name, UserDefaults::standard());
}

} // namespace FrameAutosave
