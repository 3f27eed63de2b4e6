#pragma once

#include <QApplication>

class AppDelegate;

// Brimlo's application object. It keeps the activation policy as state (Linux has no
// Dock, so the policy is observable but only its window rules apply) and forwards the
// launch steps to its delegate.
class Application : public QApplication {
    Q_OBJECT
    Q_PROPERTY(ActivationPolicy activationPolicy READ activationPolicy WRITE setActivationPolicy
                   NOTIFY activationPolicyChanged)

public:
    // Raw values as on the home platform.
    enum ActivationPolicy { Regular = 0, Accessory = 1, Prohibited = 2 };
    Q_ENUM(ActivationPolicy)

    Application(int& argc, char** argv);
    ~Application() override;

    static Application* instance();

    ActivationPolicy activationPolicy() const { return policy_; }
    void setActivationPolicy(ActivationPolicy policy);

    // Runs the launch steps of the delegate (not owned), then the event loop.
    int run(AppDelegate& delegate);

    // "Quit Brimlo": ends the event loop; the caller tears the core down after it.
    static void terminate();

Q_SIGNALS:
    void activationPolicyChanged();

private:
    ActivationPolicy policy_ = Regular;
};
