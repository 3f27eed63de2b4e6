#pragma once

#include <QAbstractButton>
#include <QString>

// Opens `text` in the desktop's browser when it parses as a web address (http or
// https with a host); otherwise does nothing. True when it was handed on.
bool openWebAddress(const QString& text);

// A text link: underlined, link blue, no bezel, the pointing hand while the pointer
// is over it. Pressing it opens its address.
class LinkButton : public QAbstractButton {
    Q_OBJECT

public:
    LinkButton(const QString& title, const QString& address, QWidget* parent = nullptr);

    QString address() const { return address_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const QString address_;
};
