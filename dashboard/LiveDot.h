#pragma once

#include <QWidget>

class QTimeLine;

// The header's 7-point status dot: mint and pulsing (full to 0.3 opacity and back,
// 1.2 s each way) while the server answers, a steady red while it does not.
class LiveDot : public QWidget {
    Q_OBJECT

public:
    explicit LiveDot(QWidget* parent = nullptr);

    void setLive(bool live);
    bool isLive() const { return live_; }
    // The owner switches the pulse off while nobody can see the dot.
    void setPulsing(bool on);
    bool isPulsing() const;
    double opacity() const { return opacity_; }

    QSize sizeHint() const override { return {7, 7}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    bool live_ = false;
    bool wanted_ = false;
    double opacity_ = 1;
    QTimeLine* pulse_;
};
