#pragma once

#include <QObject>
#include <QSize>

#include <functional>

class QWidget;

// The main window's behaviour: never smaller than its minimum size (bounded by the
// screen, less room for the title bar), and a close request
// only hides it (contents, frame and view state stay), after which the application
// drops back to the panel if no other titled window is visible.
class MinSizeWindowDelegate : public QObject {
    Q_OBJECT

public:
    // Watches `window` (not owned; the owner keeps both and destroys the window first).
    MinSizeWindowDelegate(QSize minSize, QWidget* window);

    QSize minSize() const { return minSize_; }
    // Each dimension raised to the minimum on its own; no maximum.
    QSize windowWillResize(QSize proposed) const;
    // Hides the window and runs the idle check; the close itself is refused. Without a
    // way back (see setWayBack) `quit` runs instead.
    bool windowShouldClose();
    // Asked at each close request: can the user bring a hidden window back?
    void setWayBack(std::function<bool()> wayBack, std::function<void()> quit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize minSize_;
    QWidget* window_;
    std::function<bool()> wayBack_;
    std::function<void()> quit_;
};
