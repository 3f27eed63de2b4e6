/*
 * Shows one name and value pair as a focusable row and describes it to screen readers. The two
 * labels are the only store of the texts: setRow() writes them, and name() and value() read them
 * back for the accessible interface. The first row built installs the factory that gives rows that
 * interface.
 */
#include "views/info/InfoRowWidget.h"

#include "platform/widgets/FocusRing.h"
#include "platform/widgets/NamedColor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace {

// Presents the row as a list item whose texts are read from the widget at each request, so they
// can't fall behind setRow().
class InfoRowAccessible : public QAccessibleWidget {
public:
    explicit InfoRowAccessible(InfoRowWidget* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QString text(QAccessible::Text t) const override
    {
        const auto* row = static_cast<const InfoRowWidget*>(widget());
        switch (t) {
        case QAccessible::Name:
            // A focus stop: the name with the figure is what is heard on arriving.
            return row->value().isEmpty() ? row->name() : row->name() + QStringLiteral(", ") + row->value();
        case QAccessible::Value:
        case QAccessible::Description:
            return row->value();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

// Returns null for other classes, which leaves them to Qt's remaining factories. The class name is
// compared as text, so renaming the widget means changing it here too.
QAccessibleInterface* rowAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("InfoRowWidget") && object && object->isWidgetType())
        return new InfoRowAccessible(static_cast<InfoRowWidget*>(object));
    return nullptr;
}

} // namespace

InfoRowWidget::InfoRowWidget(int index, QWidget* parent) : QWidget(parent), striped_(index % 2 == 0)
{
    // A static local runs its initialiser once, so the factory is installed a single time however
    // many rows are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(rowAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    name_ = new QLabel(this);
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    value_ = new QLabel(this);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label : {name_, value_})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The row, not its two texts, is the keyboard's stop.
    setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(name_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(value_, 0, Qt::AlignVCenter);
    setValueColor();
}

void InfoRowWidget::setRow(const InfoRow& row)
{
    // Compared before the labels are written, as afterwards the two would be equal. Setting the
    // same value again then announces nothing.
    const bool changed = row.value != value_->text();
    name_->setText(row.name);
    value_->setText(row.value);
    if (changed) {
        QAccessibleValueChangeEvent event(this, row.value);
        QAccessible::updateAccessibility(&event);
    }
}

QString InfoRowWidget::name() const
{
    return name_->text();
}

QString InfoRowWidget::value() const
{
    return value_->text();
}

void InfoRowWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (striped_) {
        QColor stripe = namedColor(NamedColor::Gray);
        stripe.setAlphaF(0.08f);
        painter.fillRect(rect(), stripe);
    }
    // QWidget's focus handlers repaint the widget when focus comes or goes, so the ring needs no
    // handler here.
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), 4, palette());
}

// Up and down walk the rows as Tab does.
void InfoRowWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        focusPreviousChild();
    else if (event->key() == Qt::Key_Down)
        focusNextChild();
    else
        QWidget::keyPressEvent(event);
}

void InfoRowWidget::changeEvent(QEvent* event)
{
    // setValueColor() sets the label's palette, not the row's, so it doesn't bring this event back
    // to the row.
    if (event->type() == QEvent::PaletteChange)
        setValueColor();
    QWidget::changeEvent(event);
}

// The secondary text style: the window's text, dimmed.
void InfoRowWidget::setValueColor()
{
    QPalette palette = value_->palette();
    // Taken from the row, because the label's own WindowText is overridden below and would no
    // longer follow a theme change.
    QColor text = this->palette().color(QPalette::WindowText);
    text.setAlphaF(0.55f);
    palette.setColor(QPalette::WindowText, text);
    value_->setPalette(palette);
}
