/*
 * Switches the whole application between a fixed dark palette and the one it had before the first
 * switch. apply() saves that original once, sets the chosen palette and then notifies the widgets
 * itself. The saved palette lives for the rest of the process.
 */
#include "platform/widgets/DesktopPalette.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <optional>

namespace {

// Empty until apply() first runs, which is how apply() knows that the original is still to be
// saved.
std::optional<QPalette>& startPalette()
{
    static std::optional<QPalette> palette;
    return palette;
}

} // namespace

QPalette DesktopPalette::dark()
{
    const QColor window(40, 40, 42);
    const QColor base(30, 30, 32);
    const QColor text(235, 235, 240);
    const QColor button(58, 58, 62);
    const QColor highlight(10, 132, 255);
    // The two-colour constructor fills in a full set of roles, and the calls below replace those
    // that matter here.
    QPalette p(button, window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(48, 48, 52));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(80, 80, 86));
    p.setColor(QPalette::Midlight, QColor(68, 68, 72));
    p.setColor(QPalette::Mid, QColor(90, 90, 96));
    p.setColor(QPalette::Dark, QColor(24, 24, 26));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(100, 180, 255));
    p.setColor(QPalette::LinkVisited, QColor(190, 140, 255));
    p.setColor(QPalette::ToolTipBase, QColor(56, 56, 60));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 156));
    const QColor disabledText(130, 130, 136);
    // setColor() without a group writes all groups, so the disabled colours have to come after the
    // general ones or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 76));
    return p;
}

void DesktopPalette::apply(bool dark)
{
    // Saved only once: on a later call the current palette may already be the dark one, and light
    // mode could then not be restored.
    if (!startPalette())
        startPalette() = QApplication::palette();
    // The qualified name is needed because the parameter hides the function dark().
    QApplication::setPalette(dark ? DesktopPalette::dark() : *startPalette());
    // Qt tells the widgets only while its event loop runs, and not the windows never
    // shown; tell them all, so that colours derived from the palette follow now.
    QEvent changed(QEvent::ApplicationPaletteChange);
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets)
        QCoreApplication::sendEvent(widget, &changed);
}
