#include "platform/widgets/TextStyle.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>

namespace {

void applySecondary(QWidget* widget)
{
    QPalette p = widget->palette();
    const QWidget* parent = widget->parentWidget();
    QColor c = (parent ? parent->palette() : QApplication::palette()).color(QPalette::WindowText);
    // Strong enough for 4.5:1 on the window in light and dark palettes.
    c.setAlphaF(0.65f);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    widget->setPalette(p);
}

// Re-derives the dimmed colour from the new palette: a colour set once would stay
// dark text on a dark window after a switch to dark.
class SecondaryText : public QObject {
public:
    explicit SecondaryText(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange) && watched == parent())
            applySecondary(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

namespace TextStyle {

void makeSecondary(QWidget* widget)
{
    applySecondary(widget);
    new SecondaryText(widget);
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}

} // namespace TextStyle
