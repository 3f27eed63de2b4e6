/*
 * Holds the texts, menus and click state of a panel item and calls a virtual hook when a value
 * really changes. The setters store first and call the hook afterwards, so an override reads the
 * new value through the getters. A click goes either to the attached menu or to the action signal.
 */
#include "panel/StatusItem.h"

#include <QMenu>

StatusItem::StatusItem(QObject* parent) : QObject(parent) {}

StatusItem::~StatusItem() = default;

void StatusItem::setTitle(const QString& title)
{
    if (title == title_)
        return;
    title_ = title;
    titleChanged();
}

void StatusItem::setToolTip(const QString& toolTip)
{
    if (toolTip == toolTip_)
        return;
    toolTip_ = toolTip;
    toolTipChanged();
}

void StatusItem::setTitleGuide(const QString& guide)
{
    if (guide == guide_)
        return;
    guide_ = guide;
    titleGuideChanged();
}

void StatusItem::setHostTitle(const QString& hostTitle)
{
    if (hostTitle == hostTitle_)
        return;
    hostTitle_ = hostTitle;
    hostTitleChanged();
}

void StatusItem::setErrorText(const QString& errorText)
{
    if (errorText == errorText_)
        return;
    errorText_ = errorText;
    errorTextChanged();
}

void StatusItem::setLabel(const QString& guide, const QString& hostTitle, const QString& title)
{
    // The flag lets a hook tell a grouped change from a single one. It is cleared before
    // labelSettled(), which runs even if none of the three parts changed.
    settingLabel_ = true;
    setTitleGuide(guide);
    setHostTitle(hostTitle);
    setTitle(title);
    settingLabel_ = false;
    labelSettled();
}

void StatusItem::setMenu(QMenu* menu)
{
    if (menu == menu_)
        return;
    // Held in a QPointer: a menu deleted elsewhere reads as null, without menuChanged() being
    // called.
    menu_ = menu;
    menuChanged();
}

QMenu* StatusItem::menu() const
{
    return menu_;
}

void StatusItem::setStandingMenu(QMenu* menu)
{
    if (menu == standingMenu_)
        return;
    standingMenu_ = menu;
    standingMenuChanged();
}

QMenu* StatusItem::standingMenu() const
{
    return standingMenu_;
}

void StatusItem::performClick()
{
    if (menu_)
        openMenu();
    else
        handleClick(StatusRequest::None);
}

void StatusItem::handleClick(StatusRequest type)
{
    if (menu_ && type != StatusRequest::None) {
        // A menu attached to the item takes the click, as on the home platform.
        openMenu();
        return;
    }
    // Putting back the previous value instead of None keeps an outer click's kind intact when a
    // slot causes another click during action().
    const StatusRequest previous = currentEvent_;
    currentEvent_ = type;
    Q_EMIT action();
    currentEvent_ = previous;
}

void StatusItem::setInPanel(bool inPanel)
{
    if (inPanel == inPanel_)
        return;
    inPanel_ = inPanel;
    Q_EMIT inPanelChanged();
}
