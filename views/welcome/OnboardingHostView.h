#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

class OnboardingView;
class SystemMonitor;

// Holds the welcome view and its "presented" state; when that turns false it calls
// `onComplete`, once. It is also the window: a title bar without a close control,
// moved by it or by dragging the background.
class OnboardingHostView : public QWidget {
    Q_OBJECT

public:
    OnboardingHostView(SystemMonitor* monitor, std::function<void()> onComplete, QWidget* parent = nullptr);

    bool isPresented() const { return presented_; }
    OnboardingView* view() const { return view_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A window manager's close (there is no close control) ends the onboarding too.
    void closeEvent(QCloseEvent* event) override;

private:
    void setPresented(bool presented);

    OnboardingView* view_ = nullptr;
    std::function<void()> onComplete_;
    bool presented_ = true;
    bool dragging_ = false;
    QPoint dragOffset_;
};
