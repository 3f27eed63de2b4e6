/*
 * Draws a card by hand and repaints as little as it can. setModel compares the new model with the
 * old one, moves the bar or feeds the sparkline child, and marks the rectangles that changed;
 * paintEvent then redraws the parts they touch. Both rely on the same rectangle helpers, so a part
 * is always marked where it is drawn. The bar's slide (timer and clock) and the hover fade run on
 * their own and leave their state in shownProgress_ and hover_ for paintEvent to read.
 */
#include "views/dashboard/MetricCard.h"
#include "views/dashboard/Fraction.h"

#include "views/dashboard/BarSlide.h"
#include "views/dashboard/CardStyle.h"
#include "views/dashboard/Sparkline.h"
#include "platform/widgets/FocusRing.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kPad = 10;
constexpr int kBarHeight = 4;
constexpr int kSparkHeight = 24;
constexpr int kMinWidth = 80;



QString spoken(const CardModel& m)
{
    return m.detail ? m.value + QStringLiteral(", ") + *m.detail : m.value;
}

// A card is a focus stop: screen readers say its caption, figure and detail as the
// name when it takes focus, and the figure alone as its value. Composed when asked,
// so that a new figure each second is no name change announced to a listener.
class CardAccessible : public QAccessibleWidget {
public:
    explicit CardAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        // The cast holds because the factory below builds this interface only when Qt asks for the
        // class name MetricCard.
        const CardModel& m = static_cast<const MetricCard*>(widget())->model();
        if (t == QAccessible::Value)
            return m.value;
        if (t == QAccessible::Name)
            return m.label + QStringLiteral(", ") + spoken(m);
        // Other texts, such as the description that setModel sets, come from the widget itself.
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* cardAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("MetricCard") && object && object->isWidgetType())
        return new CardAccessible(static_cast<QWidget*>(object));
    // Null tells Qt to look further for an interface for this object.
    return nullptr;
}

} // namespace

MetricCard::MetricCard(QWidget* parent)
    : QWidget(parent), sparkline_(new Sparkline(this)), hoverAnimation_(new QVariantAnimation(this))
{
    // A function-local static: its initialiser runs for the first card built and not again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(cardAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAttribute(Qt::WA_Hover);
    // Every pixel is the card's own, the window colour outside its rounded corners too:
    // Qt then paints nothing under a card when it or its sparkline changes.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    sparkline_->hide();

    // One shot at a time: stepSlide starts it again with the wait until the next frame that shows
    // a change.
    slideTimer_.setSingleShot(true);
    slideTimer_.setTimerType(Qt::PreciseTimer);
    connect(&slideTimer_, &QTimer::timeout, this, &MetricCard::stepSlide);
    hoverAnimation_->setDuration(150);
    hoverAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hover_ = v.toDouble();
        update();
    });
}

bool MetricCard::onScreen() const
{
    // A minimised window still counts as visible in Qt, so its state is asked as well.
    const QWidget* w = window();
    return isVisible() && !(w->windowState() & Qt::WindowMinimized);
}

void MetricCard::setModel(const CardModel& model)
{
    // tint_ is invalid until the first model arrives. Without this test a first model equal to a
    // default CardModel would be skipped, and the card would stay without colour or layout.
    const bool first = !tint_.isValid();
    if (model == model_ && !first)
        return;
    // These three depend on model_, so they are read before it is replaced below.
    const bool hadSparkline = showsSparkline();
    const QRect oldDetail = detailRect();
    const QSize oldHint = sizeHint();
    const CardModel old = std::exchange(model_, model);
    tint_ = namedColor(model_.tint);
    const bool spark = showsSparkline();
    const bool detailChanged = first || model_.detail != old.detail;

    if (first || model_.label != old.label || model_.value != old.value || detailChanged) {
        setAccessibleName(model_.label);
        setAccessibleDescription(spoken(model_));
    }
    if (detailChanged)
        layoutDetail();
    // The grid relayouts only when the card's size need changes, not for every new figure.
    const bool resized = first || sizeHint() != oldHint;
    if (resized)
        updateGeometry();

    // The bar slides only where it can be seen; under the sparkline it just follows.
    const double target = clamp01(model_.progress);
    // A slide already on its way to this target is left alone; starting it again with each new
    // model would restart its easing and delay its end.
    const bool heading = isSliding() && slideTo_ == target;
    bool barJumped = false;
    if (!spark && onScreen()) {
        if (!heading && target != shownProgress_) {
            // A new slide starts where the fill stands now, not where the last one was going: cut
            // short at 0.5 on the way from 0.2 to 0.8, the bar leaves for 0.3 from 0.5, without a
            // jump.
            slideFrom_ = shownProgress_;
            slideTo_ = target;
            slideClock_.start();
            stepSlide();
        }
    } else if (target != shownProgress_ || isSliding()) {
        // The slide stops first, or its pending timer would put the old course back over the new
        // value.
        stopSlide();
        shownProgress_ = target;
        // setShownProgress is bypassed here, so the drawn width is brought up to date by hand; the
        // next slide measures its dirty strip from it.
        shownFillQuarters_ = fillQuarters(barRect().width(), target);
        barJumped = !spark;
    }

    if (spark)
        sparkline_->setData(*model_.history, tint_);
    if (spark != hadSparkline || first) {
        sparkline_->setVisible(spark);
        placeSparkline();
    }

    // The tint colours the outline and the bar, and swapping bar and sparkline changes the bottom
    // of the card, so these cases repaint it whole.
    if (first || resized || model_.tint != old.tint || spark != hadSparkline) {
        update();
        return;
    }
    QRegion dirty;
    if (model_.label != old.label)
        dirty += captionRect();
    if (model_.value != old.value)
        dirty += valueRect();
    // Both places, old and new: when the detail goes away the new rectangle is empty, and the old
    // one is what clears its text.
    if (detailChanged)
        dirty += oldDetail.united(detailRect());
    if (barJumped)
        dirty += barRect();
    if (!dirty.isEmpty())
        update(dirty);
}

bool MetricCard::isAnimating() const
{
    return isSliding() || hoverAnimation_->state() == QAbstractAnimation::Running;
}

void MetricCard::stepSlide()
{
    // A frame only when the drawn fill moves; a change too small to see ends at once.
    const SlideFrame f = slideFrame(slideFrom_, slideTo_, slideClock_.elapsed(), barRect().width());
    setShownProgress(f.progress);
    if (f.done)
        stopSlide();
    else
        slideTimer_.start(f.nextInMs);
}

void MetricCard::stopSlide()
{
    // Both must go: isSliding() reads the clock, and a timer left running would step a slide that
    // has no valid clock.
    slideTimer_.stop();
    slideClock_.invalidate();
}

void MetricCard::setShownProgress(double progress)
{
    shownProgress_ = progress;
    const QRect track = barRect();
    const int quarters = fillQuarters(track.width(), progress);
    if (quarters == shownFillQuarters_)
        return; // a step too small to see: no frame
    // Only the strip between the old and the new end of the fill, wide enough for its
    // rounded, antialiased end.
    const int from = std::min(quarters, shownFillQuarters_) / 4;
    // Quarter pixels round outwards to whole ones. From 41 to 46 quarters, from is 10 and to is 49
    // / 4 = 12, so the strip starts 7 pixels into the track and is 8 wide. It stays within the
    // track, and so within the padding, where paintEvent need not redraw the outline.
    const int to = (std::max(quarters, shownFillQuarters_) + 3) / 4;
    shownFillQuarters_ = quarters;
    update(QRect(track.x() + from - 3, track.y(), to - from + 6, track.height()).intersected(track));
}

QRect MetricCard::captionRect() const
{
    return {kPad, kPad, width() - 2 * kPad, CardFonts::get().captionMetrics.height()};
}

QRect MetricCard::valueRect() const
{
    const CardFonts& f = CardFonts::get();
    // QRect::bottom() is the last row inside, hence the + 1 before the gap of 5: a caption 13 high
    // ends at row 22 and the value starts at 28.
    return {kPad, captionRect().bottom() + 1 + 5, width() - 2 * kPad, f.valueMetrics.height()};
}

QRect MetricCard::detailRect() const
{
    // An empty rectangle intersects nothing and adds nothing when united, so callers need no case
    // of their own for a missing detail.
    if (!model_.detail)
        return {};
    // Room for two lines even when the text fills one, so the card's height does not follow the
    // wrapping.
    return {kPad, valueRect().bottom() + 1 + 3, width() - 2 * kPad, CardFonts::get().detailMetrics.lineSpacing() * 2};
}

QRect MetricCard::barRect() const
{
    return {kPad, height() - kPad - kBarHeight, width() - 2 * kPad, kBarHeight};
}

bool MetricCard::showsSparkline() const
{
    // Callers dereference model_.history only after this has returned true.
    return model_.history && model_.history->size() >= 2;
}

QSize MetricCard::sizeHint() const
{
    const CardFonts& f = CardFonts::get();
    // The sum follows the rectangle helpers and has to change with them. Caption 13 and value 23
    // with a bar give 10 + 13 + 5 + 23 + 4 + 4 + 10 = 69, raised to 100. Only the presence of a
    // detail or sparkline counts, not the texts, so a new figure leaves the hint as it was.
    int h = kPad + f.captionMetrics.height() + 5 + f.valueMetrics.height() + 4 +
            (showsSparkline() ? kSparkHeight : kBarHeight) + kPad;
    if (model_.detail)
        h += 3 + f.detailMetrics.lineSpacing() * 2;
    return {120, std::max(100, h)};
}

int MetricCard::roomyWidth()
{
    const CardFonts& f = CardFonts::get();
    const int caption = f.captionMetrics.horizontalAdvance(QStringLiteral("CPU POWER"));
    const int clock = f.valueMetrics.horizontalAdvance(QStringLiteral("0000 MHz"));
    // A widest text of 90 gives 110 with the padding; one of 50 gives 70, raised to kMinWidth.
    return std::max(kMinWidth, 2 * kPad + std::max(caption, clock));
}

bool MetricCard::showsWholeCaption() const
{
    return CardFonts::get().captionMetrics.horizontalAdvance(model_.label) <= width() - 2 * kPad;
}

QSize MetricCard::minimumSizeHint() const
{
    return {kMinWidth, 100};
}

void MetricCard::resizeEvent(QResizeEvent*)
{
    // The same progress covers another number of quarters at the new width. With the old count the
    // next step would mark the wrong strip, or take a visible change for none.
    shownFillQuarters_ = fillQuarters(barRect().width(), shownProgress_);
    layoutDetail();
    placeSparkline();
}

void MetricCard::placeSparkline()
{
    // Shares the bottom edge with barRect(), as only one of the two shows at a time.
    sparkline_->setGeometry(kPad, height() - kPad - kSparkHeight, width() - 2 * kPad, kSparkHeight);
}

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
        // The width is what breaks the line; textLength() tells where it ended only after this
        // call.
        first.setLineWidth(w);
        detailLines_ << model_.detail->mid(first.textStart(), first.textLength()).trimmed();
        QTextLine second = layout.createLine();
        if (second.isValid()) {
            second.setLineWidth(w);
            // Everything from the second line to the end of the text, not just what fits, so that
            // elidedText ends a longer detail with an ellipsis instead of dropping the third line
            // unseen.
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
        // The colour is looked up again by name, and the sparkline gets it too, since it was
        // handed the old one along with its data.
        tint_ = namedColor(model_.tint);
        if (showsSparkline())
            sparkline_->setData(*model_.history, tint_);
    }
    QWidget::changeEvent(event);
}

// The arrow keys walk the cards as Tab does.
void MetricCard::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Focus moves in tab order, so Up and Left do the same whatever the card's place in the
        // grid.
        focusPreviousChild();
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        focusNextChild();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void MetricCard::animateHover(double target)
{
    hoverAnimation_->stop();
    // Nobody can see a fade here, so the end value is taken at once.
    if (!onScreen()) {
        hover_ = target;
        return;
    }
    // The fade starts from the present amount: a pointer that leaves at 0.4 fades back from 0.4,
    // with no flash to full first.
    hoverAnimation_->setStartValue(hover_);
    hoverAnimation_->setEndValue(target);
    hoverAnimation_->start();
}

void MetricCard::paintEvent(QPaintEvent* event)
{
    const CardFonts& f = CardFonts::get();
    QPainter p(this);
    const QPalette& pal = palette();
    // The bounding rectangle of all that is dirty. With caption and bar both marked it spans the
    // parts between them too, and each part it touches is drawn again.
    const QRect dirty = event->rect();

    // WA_OpaquePaintEvent means Qt clears nothing beforehand, so both branches must fill the whole
    // dirty rectangle before any text goes on it.
    if (rect().adjusted(kPad, kPad, -kPad, -kPad).contains(dirty)) {
        // A changed figure, the bar or the sparkline: clear of the rounded outline.
        p.fillRect(dirty, cardBackground(pal, hover_));
        p.setRenderHint(QPainter::Antialiasing);
    } else {
        // Background and outline, stroked inside the border. The fill's edge lies under
        // the antialiased outline, so the fill itself needs no antialiasing (far fewer spans).
        p.fillRect(dirty, pal.window());
        // Half a pixel in, a pen 1 wide centred on 0.5 covers exactly the pixel from 0 to 1
        // instead of blurring over two.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 10, 10);
        p.fillPath(shape, cardBackground(pal, hover_));
        p.setRenderHint(QPainter::Antialiasing);
        QColor outline = tint_;
        // From 0.22 at rest to 0.45 under the pointer; halfway through the fade it is 0.335.
        outline.setAlphaF(static_cast<float>(0.22 + (0.45 - 0.22) * hover_));
        p.setPen(QPen(outline, 1));
        p.drawPath(shape);
        // The keyboard's place: a ring in the focus colour, strong in both palettes.
        if (hasFocus())
            paintFocusRing(p, QRectF(rect()), 9.5, pal);
    }

    const int w = width() - 2 * kPad;
    const QColor primary = pal.color(QPalette::WindowText);
    const QColor secondary = secondaryText(pal);

    if (dirty.intersects(captionRect())) {
        p.setFont(f.caption);
        p.setPen(secondary);
        p.drawText(captionRect(), Qt::AlignLeft | Qt::AlignVCenter,
                   f.captionMetrics.elidedText(model_.label, Qt::ElideRight, w));
    }

    // The value shrinks to 0.65 of its size before it is cut.
    if (dirty.intersects(valueRect())) {
        QFont valueFont = f.value;
        const int natural = f.valueMetrics.horizontalAdvance(model_.value);
        QString value = model_.value;
        if (natural > w && natural > 0) {
            // A text 125 wide in 100 scales by 0.8, to 15 pixels. One 200 wide would need 0.5, is
            // held at 0.65, so 12 pixels, and is then cut. It is measured again in the smaller
            // font because the size was rounded down and widths do not shrink exactly in step.
            const double scale = std::max(0.65, static_cast<double>(w) / natural);
            valueFont.setPixelSize(std::max(1, static_cast<int>(19 * scale)));
            value = QFontMetrics(valueFont).elidedText(value, Qt::ElideRight, w);
        }
        p.setFont(valueFont);
        p.setPen(primary);
        p.drawText(valueRect(), Qt::AlignLeft | Qt::AlignVCenter, value);
    }

    if (!detailLines_.isEmpty() && dirty.intersects(detailRect())) {
        p.setFont(f.detail);
        p.setPen(secondary);
        // detailRect() is two lines high; cut to one line, it moves down by its own height for
        // each text.
        QRect line = detailRect();
        line.setHeight(f.detailMetrics.lineSpacing());
        for (const QString& text : detailLines_) {
            p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text);
            line.translate(0, line.height());
        }
    }

    if (showsSparkline() || !dirty.intersects(barRect()))
        return; // the sparkline child draws itself
    const QRectF track(barRect());
    QColor trackColor = tint_;
    trackColor.setAlphaF(0.15f);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor);
    p.drawRoundedRect(track, 2, 2);
    if (shownProgress_ > 0) {
        p.setBrush(tint_);
        // The fill keeps its fraction of a pixel: 0.333 of a track 100 wide is drawn 33.3 wide,
        // its end softened by antialiasing.
        p.drawRoundedRect(QRectF(track.x(), track.y(), track.width() * shownProgress_, kBarHeight), 2, 2);
    }
}
