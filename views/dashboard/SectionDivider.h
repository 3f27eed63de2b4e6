#pragma once

#include <QWidget>

// A row title in small heavy type, then a hairline to the right edge.
class SectionDivider : public QWidget {
    Q_OBJECT

public:
    explicit SectionDivider(const QString& title, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};
