#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <utility>

// Where the pulse stands `elapsedMs` into it: the dot's opacity, and how long until it
// next changes. The fade runs from full to 0.3 and back, 1.2 s each way, eased in and
// out, in `levels` equal steps each way: a frame falls where the eased fade crosses a
// step, so the dot changes as evenly as at a high frame rate, for a handful of frames.
// Three steps each way still read as a fade on a 7-point dot, at 2.5 frames a second.
struct PulseFrame {
    double opacity;
    int nextInMs;
};
PulseFrame pulseFrame(qint64 elapsedMs, int levels = 3);

// The header's 7-point status dot: mint and pulsing while the server answers, a steady
// red while it does not.
class LiveDot : public QWidget {
    Q_OBJECT

public:
    explicit LiveDot(QWidget* parent = nullptr);

    void setLive(bool live);
    bool isLive() const { return live_; }
    // The owner switches the pulse off while nobody can see the dot.
    void setPulsing(bool on);
    // The window is about to be repainted: a step of the pulse due within `withinMs` is
    // taken now, so that it reaches the screen with that repaint instead of in a flush of
    // its own a moment later.
    void stepWithRepaint(int withinMs);
    bool isPulsing() const { return clock_.isValid(); }
    double opacity() const { return opacity_; }

    QSize sizeHint() const override { return {7, 7}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void sync();
    void step();
    const QImage& frame();

    bool live_ = false;
    bool wanted_ = false;
    double opacity_ = 1;
    QElapsedTimer clock_; // invalid while not pulsing
    QTimer frame_;
    // The dot drawn at each shade it has shown, until its colour or the palette changes.
    QList<std::pair<double, QImage>> frames_;
};
