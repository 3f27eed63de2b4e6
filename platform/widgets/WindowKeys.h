#pragma once

#include <QObject>

#include <functional>

class QWidget;

// The keys every Brimlo window answers, whichever control has focus: Escape and
// Ctrl+W close the window (the dashboard hides, as its close button does), Ctrl+,
// opens settings and Ctrl+Q quits, as the panel menu advertises. Menus and popups keep
// their own keys.
class WindowKeys : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    // Watches the application's key presses while it lives.
    explicit WindowKeys(Actions actions, QObject* parent = nullptr);

    // A window that only its own button may close: Escape and Ctrl+W leave it be.
    static void keepOpen(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Actions actions_;
};
