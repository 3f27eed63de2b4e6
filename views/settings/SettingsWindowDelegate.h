#pragma once

#include <QObject>

class QWidget;

// Watches settings windows and says when one is closing (the coordinator lets it go,
// and the next opening builds a new one).
class SettingsWindowDelegate : public QObject {
    Q_OBJECT

public:
    SettingsWindowDelegate() = default;

    // Starts watching a window for its close.
    void watch(QWidget* window);

Q_SIGNALS:
    void closed(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
