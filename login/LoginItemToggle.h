#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QLabel;

// Binds a checkable control to launch at login. The control shows the state on disk:
// read when the binding is made, again whenever it is shown or its window activated, and
// after any bound control changed it. Each change of the control's state by the user
// (a click, the keyboard, an assistive tool's toggle) switches the login item on or
// off. A failure shows the reason in `errorLabel` and puts the control back, which is
// no change of its own (no operation runs, the reason stays); a later success hides it.
class LoginItemToggle : public QObject {
    Q_OBJECT

public:
    LoginItemToggle(QAbstractButton* toggle, QLabel* errorLabel);
    ~LoginItemToggle() override;

    // The reason shown now, empty for none.
    QString error() const;
    // Shows the state on disk, without switching anything.
    void reload();

Q_SIGNALS:
    // After each attempt, once the control and the error line show its outcome.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void userChanged(bool on);
    void show(bool on);

    QPointer<QAbstractButton> toggle_;
    QPointer<QLabel> errorLabel_;
};
