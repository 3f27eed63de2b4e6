#pragma once

#include "views/cards/CardsModel.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QVariantAnimation;
class Sparkline;

// One dashboard card: caption, value in large digits, an optional detail of up to two
// lines, and at the bottom the sparkline of the history (two values or more) or else a
// thin progress bar. Brightens and strengthens its outline under the pointer.
class MetricCard : public QWidget {
    Q_OBJECT

public:
    explicit MetricCard(QWidget* parent = nullptr);

    // Repaints only the parts that changed; a new progress slides the bar over 0.35 s
    // while the bar is on screen, and jumps when the sparkline hides it.
    void setModel(const CardModel& model);
    const CardModel& model() const { return model_; }

    bool showsSparkline() const;
    // The bar's fill as drawn right now, 0-1 (it trails the model while animating).
    double shownProgress() const { return shownProgress_; }
    // True while the bar slides or the outline fades: only then does the card repaint
    // without a new model.
    bool isAnimating() const;
    // 0 at rest, 1 under the pointer.
    double hoverAmount() const { return hover_; }

    // The narrowest card that shows any caption whole and a four-digit clock at full size.
    static int roomyWidth();
    // False while the card is too narrow for its caption, which is then cut.
    bool showsWholeCaption() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Where the parts lie for the current size and model.
    QRect captionRect() const;
    QRect valueRect() const;
    QRect detailRect() const;
    QRect barRect() const;
    void setShownProgress(double progress);
    bool isSliding() const { return slideClock_.isValid(); }
    void stepSlide();
    void stopSlide();
    void animateHover(double target);
    void layoutDetail();
    void placeSparkline();
    bool onScreen() const;

    CardModel model_;
    QColor tint_;
    double shownProgress_ = 0;
    int shownFillQuarters_ = 0; // the fill's drawn width in quarter pixels
    double hover_ = 0;
    QStringList detailLines_; // wrapped to the width, at most two
    Sparkline* sparkline_;
    // The bar's slide, stepped by frames only where its drawing changes.
    double slideFrom_ = 0;
    double slideTo_ = 0;
    QElapsedTimer slideClock_; // invalid while the bar rests
    QTimer slideTimer_;
    QVariantAnimation* hoverAnimation_;
};
