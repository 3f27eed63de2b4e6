/*
 * Reads the login item's state into the control once, then turns each click into an enable or
 * disable and shows the outcome.
 */
#include "menubar/LoginItemToggle.h"

#include "menubar/LoginItemManager.h"

#include <QAbstractButton>
#include <QLabel>

LoginItemToggle::LoginItemToggle(QAbstractButton* toggle, QLabel* errorLabel)
    : QObject(toggle), toggle_(toggle), errorLabel_(errorLabel)
{
    toggle->setCheckable(true);
    toggle->setChecked(LoginItemManager::isEnabled());
    errorLabel->clear();
    errorLabel->hide();
    // clicked() is the user's flip; the revert below uses setChecked(), which is not.
    connect(toggle, &QAbstractButton::clicked, this, &LoginItemToggle::userChanged);
}

QString LoginItemToggle::error() const
{
    return errorLabel_ ? errorLabel_->text() : QString();
}

void LoginItemToggle::userChanged(bool on)
{
    const auto failure = on ? LoginItemManager::enable() : LoginItemManager::disable();
    // The operation has already run by now; if it took the control or label with it, there is
    // nothing to update and changed() is not sent.
    if (!errorLabel_ || !toggle_)
        return;
    if (failure) {
        errorLabel_->setText(failure->localizedDescription());
        errorLabel_->show();
        // `on` is the state after the click, so a failed enable goes back to false.
        toggle_->setChecked(!on);
    } else {
        errorLabel_->clear();
        errorLabel_->hide();
    }
    Q_EMIT changed();
}
