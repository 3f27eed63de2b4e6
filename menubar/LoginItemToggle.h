#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QLabel;

// Binds a checkable control to launch at login. Its state is read once, when the
// binding is made; each flip by the user switches the login item on or off. A
// failure shows the reason in `errorLabel` and puts the control back, which is no
// flip of its own (no operation runs, the reason stays); a later success hides it.
class LoginItemToggle : public QObject {
    Q_OBJECT

public:
    LoginItemToggle(QAbstractButton* toggle, QLabel* errorLabel);

    // The reason shown now, empty for none.
    QString error() const;

Q_SIGNALS:
    // After each attempt, once the control and the error line show its outcome.
    void changed();

private:
    void userChanged(bool on);

    QPointer<QAbstractButton> toggle_;
    QPointer<QLabel> errorLabel_;
};
