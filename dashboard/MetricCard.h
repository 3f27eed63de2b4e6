#pragma once

#include "dashboard/DashboardModel.h"

#include <QStringList>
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

    // Repaints only what changed; a new progress slides the bar over 0.35 s.
    void setModel(const CardModel& model);
    const CardModel& model() const { return model_; }

    bool showsSparkline() const;
    // The bar's fill as drawn right now, 0-1 (it trails the model while animating).
    double shownProgress() const { return shownProgress_; }
    // 0 at rest, 1 under the pointer.
    double hoverAmount() const { return hover_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void animateHover(double target);
    void layoutDetail();
    void placeSparkline();
    bool onScreen() const;

    CardModel model_;
    QColor tint_;
    double shownProgress_ = 0;
    double hover_ = 0;
    QStringList detailLines_; // wrapped to the width, at most two
    Sparkline* sparkline_;
    QVariantAnimation* progressAnimation_;
    QVariantAnimation* hoverAnimation_;
};
