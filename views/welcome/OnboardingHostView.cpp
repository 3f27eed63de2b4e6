/*
 * Wraps the welcome view in a window and turns the end of its presentation into one callback. The
 * view's presentedChanged signal and a window close both lead to setPresented(), which ignores
 * repeats. The mouse handlers move the window by its background, through the window system first
 * and by hand if that is refused.
 */
#include "views/welcome/OnboardingHostView.h"

#include "views/welcome/OnboardingView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

OnboardingHostView::OnboardingHostView(SystemMonitor* monitor, std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent), onComplete_(std::move(onComplete))
{
    view_ = new OnboardingView(monitor);
    connect(view_, &OnboardingView::presentedChanged, this, &OnboardingHostView::setPresented);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Keeps the window at the layout's size hint, so it can't be resized by hand and follows its
    // content.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void OnboardingHostView::setPresented(bool presented)
{
    if (presented_ == presented)
        return;
    presented_ = presented;
    if (!presented && onComplete_) {
        // Moved out and cleared before the call, as a moved-from std::function isn't guaranteed to
        // be empty and the callback may lead back here.
        auto done = std::move(onComplete_);
        onComplete_ = nullptr;
        done();
    }
}

void OnboardingHostView::closeEvent(QCloseEvent* event)
{
    setPresented(false);
    QWidget::closeEvent(event);
}

// The window's own edge keeps it apart from what lies behind, title bar or not.
void OnboardingHostView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void OnboardingHostView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isWindow())
        return QWidget::mousePressEvent(event);
    // The window system moves it where it can (and must, on Wayland); else we do.
    if (QWindow* handle = windowHandle(); handle && handle->startSystemMove())
        return;
    dragging_ = true;
    // The offset from the window's corner to the pointer stays constant during the drag, so the
    // window doesn't jump to the cursor.
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void OnboardingHostView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_)
        move(event->globalPosition().toPoint() - dragOffset_);
    else
        QWidget::mouseMoveEvent(event);
}

void OnboardingHostView::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}
