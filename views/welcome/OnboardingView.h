#pragma once

#include <QPointer>
#include <QWidget>

class LoginItemToggle;
class QLabel;
class QPushButton;
class SwitchControl;
class SystemMonitor;

// The welcome window's content: a greeting, the launch-at-login offer and "Get
// Started". Whenever it leaves the screen, for whatever reason, the onboarding
// counts as done ("brimlo.onboardingDone").
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingView(SystemMonitor* monitor, QWidget* parent = nullptr);
    ~OnboardingView() override;

    static inline const QString doneKey = QStringLiteral("brimlo.onboardingDone");

    QPushButton* getStartedButton() const { return getStarted_; }
    SwitchControl* loginSwitch() const { return loginSwitch_; }
    QLabel* loginError() const { return loginError_; }

Q_SIGNALS:
    // The binding to the host's "presented" state: false once the user is done.
    void presentedChanged(bool presented);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void finish();
    void markDone();

    QPointer<SystemMonitor> monitor_;
    QPushButton* getStarted_ = nullptr;
    SwitchControl* loginSwitch_ = nullptr;
    QLabel* loginError_ = nullptr;
    bool shown_ = false;
};
