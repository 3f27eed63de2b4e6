#pragma once

#include <QAbstractButton>
#include <QImage>

// The maker's logo as a plain button, 240 × 110: the image scaled to fit, or the
// word "HARROWFEN" when there is no image. Pressing it opens the maker's site.
class LogoButton : public QAbstractButton {
    Q_OBJECT

public:
    LogoButton(const QImage& logo, const QString& address, QWidget* parent = nullptr);

    bool showsImage() const { return !logo_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage logo_;
};
