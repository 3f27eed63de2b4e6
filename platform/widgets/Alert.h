#pragma once

#include <QString>
#include <QStringList>

// A modal alert: a message, a line of explanation and its buttons, first button
// the default.
struct AlertContent {
    QString messageText;
    QString informativeText;
    QStringList buttons;
};

// Shows alerts and reports which button ended each one. Production shows a message
// box; tests answer with one of their own.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Runs modally on the main thread; the index of the button that was chosen, or -1
    // when the alert was dismissed without one.
    virtual int runModal(const AlertContent& alert) = 0;
};

// The desktop's message box, with Brimlo's icon.
class MessageBoxPresenter final : public AlertPresenter {
public:
    int runModal(const AlertContent& alert) override;
};
