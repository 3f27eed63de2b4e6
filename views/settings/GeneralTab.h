#pragma once

#include <QPointer>
#include <QWidget>

class LoginItemToggle;
class QCheckBox;
class QLabel;
class QPushButton;
class SegmentedControl;
class SystemMonitor;

// "General": the refresh interval, launch at login with its error line, and the
// metrics server's status. Follows the monitor live.
class GeneralTab : public QWidget {
    Q_OBJECT

public:
    explicit GeneralTab(SystemMonitor* monitor, QWidget* parent = nullptr);

    // The refresh intervals offered, in milliseconds.
    static const QList<std::pair<QString, qint64>>& intervals();

    SegmentedControl* intervalPicker() const { return interval_; }
    QCheckBox* launchAtLogin() const { return launchAtLogin_; }
    QLabel* launchError() const { return launchError_; }
    QWidget* statusDot() const { return dot_; }
    QLabel* statusText() const { return status_; }
    QLabel* serverError() const { return serverError_; }
    QPushButton* serverLink() const { return link_; }

private:
    void refresh();

    QPointer<SystemMonitor> monitor_;
    SegmentedControl* interval_ = nullptr;
    QCheckBox* launchAtLogin_ = nullptr;
    QLabel* launchError_ = nullptr;
    QWidget* dot_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* serverError_ = nullptr;
    QPushButton* link_ = nullptr;
};
