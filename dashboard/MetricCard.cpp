/*
 * Draws one card and animates its bar and hover state. setModel() is the way in: it compares the
 * new model with the old, then updates only the accessible text, wrapped detail, progress and
 * sparkline that need it. The detail is wrapped ahead of painting, on a model change or a resize,
 * and paintEvent() only reads the result. The animations write the values that paintEvent() draws,
 * and are skipped while the card is not on screen.
 */
#include "dashboard/MetricCard.h"
#include "dashboard/Fraction.h"

#include "dashboard/CardStyle.h"
#include "dashboard/Sparkline.h"

#include <QAccessible>
#include <QEvent>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Painting, the size hint, the sparkline's place and the bar's repaint strip all use these, so
// they stay in step when one changes.
constexpr int kPad = 10;
constexpr int kBarHeight = 4;
constexpr int kSparkHeight = 24;


QString spoken(const CardModel& m)
{
    return m.detail ? m.value + QStringLiteral(", ") + *m.detail : m.value;
}

// Screen readers read the caption as the name and the figure as the value.
class CardAccessible : public QAccessibleWidget {
public:
    explicit CardAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        // The cast relies on cardAccessibleFactory(), which creates this class only for objects
        // matched as MetricCard.
        const auto* card = static_cast<const MetricCard*>(widget());
        if (t == QAccessible::Value)
            return card->model().value;
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* cardAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("MetricCard") && object && object->isWidgetType())
        return new CardAccessible(static_cast<QWidget*>(object));
    // Null tells Qt that this factory does not handle the class, so it goes on to others.
    return nullptr;
}

} // namespace

MetricCard::MetricCard(QWidget* parent)
    : QWidget(parent), sparkline_(new Sparkline(this)), progressAnimation_(new QVariantAnimation(this)),
      hoverAnimation_(new QVariantAnimation(this))
{
    // A function-local static runs its initialiser once, so the factory is installed with the
    // first card and not again for each further one.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(cardAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAttribute(Qt::WA_Hover);
    sparkline_->hide();

    progressAnimation_->setDuration(350);
    progressAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(progressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shownProgress_ = v.toDouble();
        // Repaints just the strip at the bottom that holds the bar, not the text above it.
        update(0, height() - kPad - kBarHeight, width(), kBarHeight);
    });
    hoverAnimation_->setDuration(150);
    hoverAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hover_ = v.toDouble();
        update();
    });
}

// A minimised window's widgets can still count as visible, so the window state is checked as well.
bool MetricCard::onScreen() const
{
    const QWidget* w = window();
    return isVisible() && !(w->windowState() & Qt::WindowMinimized);
}

void MetricCard::setModel(const CardModel& model)
{
    // tint_ is invalid until a colour is first resolved, so a first model equal to the default one
    // is still applied.
    if (model == model_ && tint_.isValid())
        return;
    const bool textChanged = model.label != model_.label || model.value != model_.value ||
                             model.detail != model_.detail;
    const bool detailChanged = model.detail != model_.detail;
    model_ = model;
    tint_ = namedColor(model_.tint);

    if (textChanged) {
        setAccessibleName(model_.label);
        setAccessibleDescription(spoken(model_));
    }
    // The wrapped lines and the size hint both depend on the detail, so the layout is told as
    // well.
    if (detailChanged) {
        layoutDetail();
        updateGeometry();
    }

    const double target = clamp01(model_.progress);
    // The second test catches a slide that happens to pass the new target: without it the bar
    // would carry on to the old one.
    if (target != shownProgress_ || progressAnimation_->state() == QAbstractAnimation::Running) {
        progressAnimation_->stop();
        if (onScreen()) {
            // Starts from what is drawn now, so a change in mid-slide does not make the bar jump.
            progressAnimation_->setStartValue(shownProgress_);
            progressAnimation_->setEndValue(target);
            progressAnimation_->start();
        } else {
            shownProgress_ = target;
        }
    }

    const bool spark = showsSparkline();
    if (spark)
        sparkline_->setData(*model_.history, tint_);
    // isVisibleTo() tells whether the sparkline would show if the card did. isVisible() would be
    // false in a hidden window and give the wrong answer there.
    if (spark != sparkline_->isVisibleTo(this)) {
        sparkline_->setVisible(spark);
        placeSparkline();
    }
    update();
}

bool MetricCard::showsSparkline() const
{
    // A line needs two points; with fewer the card falls back to the bar.
    return model_.history && model_.history->size() >= 2;
}

QSize MetricCard::sizeHint() const
{
    const CardFonts& f = CardFonts::get();
    int h = kPad + f.captionMetrics.height() + 5 + f.valueMetrics.height() + 4 +
            (showsSparkline() ? kSparkHeight : kBarHeight) + kPad;
    // Room for two lines is reserved even if the detail fits on one, so the height does not depend
    // on the wrapping.
    if (model_.detail)
        h += 3 + f.detailMetrics.lineSpacing() * 2;
    return {120, std::max(100, h)};
}

QSize MetricCard::minimumSizeHint() const
{
    return {80, 100};
}

void MetricCard::resizeEvent(QResizeEvent*)
{
    layoutDetail();
    placeSparkline();
}

void MetricCard::placeSparkline()
{
    sparkline_->setGeometry(kPad, height() - kPad - kSparkHeight, width() - 2 * kPad, kSparkHeight);
}

// Needs the current width, so it runs again on each resize. Without a detail it leaves the list
// empty, and painting skips the block.
void MetricCard::layoutDetail()
{
    detailLines_.clear();
    if (!model_.detail)
        return;
    const CardFonts& f = CardFonts::get();
    const int w = width() - 2 * kPad;
    QTextLayout layout(*model_.detail, f.detail);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid()) {
        first.setLineWidth(w);
        detailLines_ << model_.detail->mid(first.textStart(), first.textLength()).trimmed();
        QTextLine second = layout.createLine();
        if (second.isValid()) {
            second.setLineWidth(w);
            // Takes everything after the first line, not just what fits the second, so that the
            // elision mark appears when text is cut off.
            const QString rest = model_.detail->mid(second.textStart());
            detailLines_ << f.detailMetrics.elidedText(rest, Qt::ElideRight, w);
        }
    }
    layout.endLayout();
}

void MetricCard::enterEvent(QEnterEvent*)
{
    animateHover(1);
}

void MetricCard::leaveEvent(QEvent*)
{
    animateHover(0);
}

void MetricCard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // The tint is kept as a resolved colour, so it is looked up again when the palette or
        // style changes, and the sparkline is given the new one.
        tint_ = namedColor(model_.tint);
        if (showsSparkline())
            sparkline_->setData(*model_.history, tint_);
    }
    QWidget::changeEvent(event);
}

// Begins at the present amount, so a pointer that leaves halfway fades back from there. Off screen
// the end value is set directly.
void MetricCard::animateHover(double target)
{
    hoverAnimation_->stop();
    if (!onScreen()) {
        hover_ = target;
        return;
    }
    hoverAnimation_->setStartValue(hover_);
    hoverAnimation_->setEndValue(target);
    hoverAnimation_->start();
}

void MetricCard::paintEvent(QPaintEvent*)
{
    const CardFonts& f = CardFonts::get();
    QPainter p(this);
    const QPalette& pal = palette();

    // Background and outline, stroked inside the border. The fill's edge lies under the
    // antialiased outline, so the fill itself needs no antialiasing (far fewer spans).
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 10, 10);
    p.fillPath(shape, cardBackground(pal, hover_));
    p.setRenderHint(QPainter::Antialiasing);
    QColor outline = tint_;
    // The outline's opacity runs from 0.22 at rest to 0.45 under the pointer; halfway it is 0.335.
    outline.setAlphaF(static_cast<float>(0.22 + (0.45 - 0.22) * hover_));
    p.setPen(QPen(outline, 1));
    p.drawPath(shape);

    const int w = width() - 2 * kPad;
    const QColor primary = pal.color(QPalette::WindowText);
    const QColor secondary = secondaryText(pal);

    int y = kPad;
    p.setFont(f.caption);
    p.setPen(secondary);
    p.drawText(QRect(kPad, y, w, f.captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               f.captionMetrics.elidedText(model_.label, Qt::ElideRight, w));
    y += f.captionMetrics.height() + 5;

    // The value shrinks to 0.65 of its size before it is cut.
    QFont valueFont = f.value;
    const int natural = f.valueMetrics.horizontalAdvance(model_.value);
    QString value = model_.value;
    if (natural > w && natural > 0) {
        // With 100 available, a natural width of 125 gives 0.8 and a 15-pixel font. A width of 200
        // would need 0.5, is held at 0.65, gets 12 pixels and is then elided.
        const double scale = std::max(0.65, static_cast<double>(w) / natural);
        valueFont.setPixelSize(std::max(1, static_cast<int>(19 * scale)));
        value = QFontMetrics(valueFont).elidedText(value, Qt::ElideRight, w);
    }
    p.setFont(valueFont);
    p.setPen(primary);
    p.drawText(QRect(kPad, y, w, f.valueMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, value);
    // Advances by the full-size height even when the font shrank, so the detail below does not
    // move with the value's length.
    y += f.valueMetrics.height();

    if (!detailLines_.isEmpty()) {
        y += 3;
        p.setFont(f.detail);
        p.setPen(secondary);
        for (const QString& line : detailLines_) {
            p.drawText(QRect(kPad, y, w, f.detailMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += f.detailMetrics.lineSpacing();
        }
    }

    if (showsSparkline())
        return; // the child draws itself
    const QRectF track(kPad, height() - kPad - kBarHeight, w, kBarHeight);
    QColor trackColor = tint_;
    trackColor.setAlphaF(0.15f);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor);
    p.drawRoundedRect(track, 2, 2);
    // At zero nothing is drawn over the track. The fill uses the animated progress, not the
    // model's, which is what makes the bar slide.
    if (shownProgress_ > 0) {
        p.setBrush(tint_);
        p.drawRoundedRect(QRectF(track.x(), track.y(), track.width() * shownProgress_, kBarHeight), 2, 2);
    }
}
