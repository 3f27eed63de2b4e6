#include "login/LoginItemToggle.h"

#include "login/LoginItemManager.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QSignalBlocker>

namespace {

// Every live binding, so that a change made in one window shows in the others.
QList<LoginItemToggle*>& liveToggles()
{
    static QList<LoginItemToggle*> toggles;
    return toggles;
}

} // namespace

LoginItemToggle::LoginItemToggle(QAbstractButton* toggle, QLabel* errorLabel)
    : QObject(toggle), toggle_(toggle), errorLabel_(errorLabel)
{
    toggle->setCheckable(true);
    errorLabel->clear();
    errorLabel->hide();
    reload();
    // The state change, not the click: an assistive tool's toggle and the keyboard
    // change the state without a click. Putting the control back is done unheard.
    connect(toggle, &QAbstractButton::toggled, this, &LoginItemToggle::userChanged);
    toggle->installEventFilter(this);
    liveToggles().append(this);
}

LoginItemToggle::~LoginItemToggle()
{
    liveToggles().removeAll(this);
}

QString LoginItemToggle::error() const
{
    return errorLabel_ ? errorLabel_->text() : QString();
}

void LoginItemToggle::reload()
{
    show(LoginItemManager::isEnabled());
}

void LoginItemToggle::show(bool on)
{
    if (!toggle_)
        return;
    const QSignalBlocker quiet(toggle_);
    toggle_->setChecked(on);
}

bool LoginItemToggle::eventFilter(QObject* watched, QEvent* event)
{
    // A visible control hears its window's activation too. The type is checked first:
    // a control being destroyed still sends events, and is no longer a button then.
    if ((event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) && watched == toggle_)
        reload();
    return QObject::eventFilter(watched, event);
}

void LoginItemToggle::userChanged(bool on)
{
    const auto failure = on ? LoginItemManager::enable() : LoginItemManager::disable();
    if (!errorLabel_ || !toggle_)
        return;
    if (failure) {
        errorLabel_->setText(failure->localizedDescription());
        errorLabel_->show();
        reload();
    } else {
        errorLabel_->clear();
        errorLabel_->hide();
    }
    for (LoginItemToggle* other : liveToggles()) {
        if (other != this)
            other->reload();
    }
    Q_EMIT changed();
}
