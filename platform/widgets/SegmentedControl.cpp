/*
 * Builds a row of radio buttons painted as tool buttons and keeps the selection, the Tab stop and
 * the outgoing signal in step. Each change of a button's checked state, from a click, an arrow key
 * or setValue(), reaches segmentToggled() through toggled; that moves the Tab stop and emits
 * chosen only for a segment turning on while setting_ is false. segments_ and buttons_ are
 * parallel lists filled in the constructor, so one index serves both. Arrow keys are caught by an
 * event filter before the buttons see them.
 */
#include "platform/widgets/SegmentedControl.h"

#include "platform/widgets/FocusRing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QRadioButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <utility>

namespace {

// A radio button drawn as a segment: to assistive tools and the keyboard it is the
// radio button it is (role, toggle action, auto-exclusive), to the eye a button.
class SegmentButton : public QRadioButton {
public:
    SegmentButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {}

    // Measured as a tool button because that is what gets painted; the radio button's own hint
    // would reserve room for an indicator. Two space widths pad the text.
    QSize sizeHint() const override
    {
        QStyleOptionToolButton option = styleOption();
        const QFontMetrics metrics = fontMetrics();
        QSize content = metrics.size(Qt::TextShowMnemonic, text());
        content.rwidth() += 2 * metrics.horizontalAdvance(QLatin1Char(' '));
        return style()->sizeFromContents(QStyle::CT_ToolButton, &option, content, this);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The whole rectangle takes clicks, as QRadioButton by itself accepts only the indicator and
    // label area its style reports.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        painter.drawComplexControl(QStyle::CC_ToolButton, styleOption());
        // The chosen segment in the selection colour: a sunken button alone is hard to
        // tell apart in dark palettes.
        if (isChecked()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette().color(QPalette::Highlight));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
            painter.setPen(palette().color(QPalette::HighlightedText));
            // The highlight has just covered the label drawn by the style, so the text is drawn
            // again on top.
            painter.drawText(rect(), Qt::AlignCenter, text());
        }
        if (hasFocus())
            paintFocusRing(painter, QRectF(rect()), 4, palette());
    }

private:
    QStyleOptionToolButton styleOption() const
    {
        QStyleOptionToolButton option;
        option.initFrom(this);
        option.text = text();
        option.toolButtonStyle = Qt::ToolButtonTextOnly;
        option.subControls = QStyle::SC_ToolButton;
        option.features = QStyleOptionToolButton::None;
        option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
        // The conditional binds more loosely than ||, so a pressed or checked segment is sunken
        // and the rest are raised.
        option.state |= isDown() || isChecked() ? QStyle::State_Sunken : QStyle::State_Raised;
        // The ring below marks focus in every style and palette.
        option.state &= ~QStyle::State_HasFocus;
        return option;
    }
};

// The row is the radio group that names its segments.
QAccessibleInterface* segmentedGroupFactory(const QString& className, QObject* object)
{
    // The segments declare no Q_OBJECT, so Qt knows them as QRadioButton and they keep its stock
    // interface; this answers for the row alone.
    if (className == QLatin1String("SegmentedControl") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    return nullptr;
}

} // namespace

SegmentedControl::SegmentedControl(const QList<Segment>& segments, QWidget* parent)
    : QWidget(parent), segments_(segments)
{
    // A static initialiser runs once per process, so the first control built registers the factory
    // and later ones skip it.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(segmentedGroupFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        auto* button = new SegmentButton(segments_[i].text, this);
        button->setAccessibleName(segments_[i].text);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->installEventFilter(this);
        // Captured by value, so each connection keeps the position of its own button.
        const int index = static_cast<int>(i);
        connect(button, &QRadioButton::toggled, this, [this, index](bool on) { segmentToggled(index, on); });
        row->addWidget(button);
        buttons_.append(button);
    }
    // value(0) is nullptr when there are no segments, where an index would be out of range.
    setFocusProxy(buttons_.value(0));
    updateTabStop();
}

void SegmentedControl::segmentToggled(int index, bool on)
{
    updateTabStop();
    // Moving the selection toggles two buttons, one off and one on; reporting only the latter
    // gives one chosen per move.
    if (on && !setting_)
        Q_EMIT chosen(segments_[index].value);
}

void SegmentedControl::setValue(qint64 value)
{
    // Stays true for the whole call and is put back on return, which keeps the toggles below from
    // emitting chosen.
    const QScopedValueRollback<bool> setting(setting_, true);
    // An exclusive button refuses to be unchecked: lift the rule while none is chosen.
    for (QAbstractButton* button : std::as_const(buttons_))
        button->setAutoExclusive(false);
    for (qsizetype i = 0; i < segments_.size(); ++i)
        buttons_[i]->setChecked(segments_[i].value == value);
    for (QAbstractButton* button : std::as_const(buttons_))
        button->setAutoExclusive(true);
    updateTabStop();
}

std::optional<qint64> SegmentedControl::value() const
{
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        if (buttons_[i]->isChecked())
            return segments_[i].value;
    }
    return std::nullopt;
}

QAbstractButton* SegmentedControl::segmentButton(int index) const
{
    return buttons_.value(index);
}

void SegmentedControl::updateTabStop()
{
    // With nothing checked the stop stays at the first segment, so Tab can still enter the row.
    qsizetype stop = 0;
    for (qsizetype i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->isChecked())
            stop = i;
    }
    for (qsizetype i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
    if (!buttons_.isEmpty())
        setFocusProxy(buttons_[stop]);
}

void SegmentedControl::step(int from, int by)
{
    const int n = count();
    if (n == 0)
        return;
    // In C++ the remainder keeps the sign of the dividend, hence the second + n. With three
    // segments, step(0, -1) gives (-1 % 3 + 3) % 3 = 2 and step(2, 1) gives 0, so the arrows wrap
    // around.
    QAbstractButton* next = buttons_[((from + by) % n + n) % n];
    next->setFocus(Qt::TabFocusReason);
    // Goes through toggled like a click, so an arrow key also emits chosen. If the segment was
    // already checked, nothing toggles and nothing is emitted.
    next->setChecked(true);
}

bool SegmentedControl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // An object that is no button casts to nullptr, which is not in the list, so the index becomes
    // -1.
    const int index = static_cast<int>(buttons_.indexOf(qobject_cast<QAbstractButton*>(watched)));
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step(index, -1);
        // Consumes the key; otherwise QAbstractButton's own arrow handling would move the focus as
        // well.
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step(index, 1);
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
