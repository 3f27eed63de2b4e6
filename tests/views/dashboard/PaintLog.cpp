/*
 * Counts paints and layout requests by filtering the watched widgets' events, and keeps the
 * probe's paints apart so that settle() can wait for a new one.
 */
#include "PaintLog.h"

#include <QPaintEvent>
#include <QTest>
#include <QWidget>

PaintLog::PaintLog(QWidget* window) : probe_(new QWidget(window))
{
    probe_->setAttribute(Qt::WA_TransparentForMouseEvents);
    probe_->setGeometry(0, 0, 1, 1);
    probe_->installEventFilter(this);
    probe_->show();
}

PaintLog::~PaintLog()
{
    // The window owns the probe as well; if it went first, the QPointer is null and the delete
    // does nothing.
    delete probe_;
}

void PaintLog::watch(QWidget* widget)
{
    widget->installEventFilter(this);
}

void PaintLog::clear()
{
    paints_.clear();
    painted_.clear();
    layoutRequests_.clear();
}

bool PaintLog::settle()
{
    // Only a paint after this point ends the wait.
    const int before = probePaints_;
    probe_->update();
    return QTest::qWaitFor([&] { return probePaints_ > before; }, 5000);
}

bool PaintLog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        if (watched == probe_) {
            ++probePaints_;
        } else {
            ++paints_[watched];
            painted_[watched] += static_cast<QPaintEvent*>(event)->region();
        }
    } else if (event->type() == QEvent::LayoutRequest) {
        ++layoutRequests_[watched];
    }
    return QObject::eventFilter(watched, event);
}
