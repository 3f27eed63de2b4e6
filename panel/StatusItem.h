#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QMenu;

// The kind of click that sent the status item's action.
enum class StatusRequest { None = 0, Activate = 2, ContextMenu = 4 };

// One item in the desktop's panel: a text title, a tooltip and an optional menu.
// Concrete items (a StatusNotifierItem over D-Bus, the tray fallback, the terminal)
// turn their host's gestures into the action below, so the code that owns the item
// routes clicks the same way everywhere.
class StatusItem : public QObject {
    Q_OBJECT
public:
    // Picks the realisation that fits the session this process runs in.
    static std::unique_ptr<StatusItem> create(QObject* parent = nullptr);

    ~StatusItem() override;

    QString title() const { return title_; }
    QString toolTip() const { return toolTip_; }
    QString titleGuide() const { return guide_; }
    // The title as panel hosts show it beside the item (the title itself until set).
    QString hostTitle() const { return hostTitle_.isEmpty() ? title_ : hostTitle_; }
    // Why the figures are missing (the monitor's error text); empty when nothing is wrong.
    QString errorText() const { return errorText_; }
    // The event being handled while action() is delivered; None otherwise.
    StatusRequest currentEvent() const { return currentEvent_; }
    // Something shows the item to the user: a panel host took it, or a tray did. False
    // on a desktop without either (GNOME without its AppIndicator extension).
    bool isInPanel() const { return inPanel_; }
    // The tooltip should carry the quick-stats figures (a text panel shows it on hover
    // and has no menu); otherwise it is a fixed hint.
    virtual bool showsFiguresInToolTip() const { return false; }

    // Title and tooltip are pushed to the host only when they changed.
    void setTitle(const QString& title);
    void setToolTip(const QString& toolTip);
    // The widest title the current settings can produce, so the panel keeps its width.
    void setTitleGuide(const QString& guide);
    // The title laid out for hosts that draw it as a label: the same figures, padded
    // so the label keeps its width. Tooltips and the terminal keep the plain title.
    void setHostTitle(const QString& hostTitle);
    // Items with no window to show it in (the terminal) tell the user themselves.
    void setErrorText(const QString& errorText);
    // Guide, host title and title as one label: each changed part is stored and
    // reported as by its own setter, and then labelSettled() follows, so an item
    // can tell its host once, at once.
    void setLabel(const QString& guide, const QString& hostTitle, const QString& title);

    // The attached menu (not owned); a click on the item opens it instead of sending the action.
    void setMenu(QMenu* menu);
    QMenu* menu() const;

    // The menu as it stands while none is attached, for hosts that draw the item's
    // menu themselves (not owned; may be null). A host that never says it is opening
    // the menu shows this one, as it read it last.
    void setStandingMenu(QMenu* menu);
    QMenu* standingMenu() const;
    // Hosts may read the standing menu (the others only ever show an attached one).
    virtual bool usesStandingMenu() const { return false; }
    // The host may show the standing menu at any time without a word to the item:
    // its figures have to be kept current. False where every opening is announced
    // (a click, a host that asks the menu to prepare itself) or nothing shows menus.
    virtual bool hostShowsMenuUnannounced() const { return false; }

    // Behaves as a click on the item: opens the attached menu, or sends the action.
    void performClick();
    // Whether an item of the menu can be chosen. A printed menu (the terminal) cannot:
    // it shows the figures, and keys do the rest.
    virtual bool menuItemsCanBeChosen() const { return true; }

Q_SIGNALS:
    // The item was clicked while no menu was attached; see currentEvent().
    void action();
    // The attached menu was closed, with or without a choice.
    void menuClosed();
    void inPanelChanged();

protected:
    explicit StatusItem(QObject* parent = nullptr);

    // A click arrived from the host.
    void handleClick(StatusRequest type);
    void setInPanel(bool inPanel);

    // Hooks for the realisations.
    virtual void titleChanged() {}
    virtual void toolTipChanged() {}
    virtual void titleGuideChanged() {}
    virtual void hostTitleChanged() {}
    virtual void errorTextChanged() {}
    // After setLabel stored all its parts.
    virtual void labelSettled() {}
    // True while setLabel stores its parts.
    bool settingLabel() const { return settingLabel_; }
    virtual void menuChanged() {}
    virtual void standingMenuChanged() {}
    // Show the attached menu to the user (it exists when this is called).
    virtual void openMenu() = 0;

private:
    QString title_;
    QString toolTip_;
    QString guide_;
    QString hostTitle_;
    QString errorText_;
    QPointer<QMenu> menu_;
    QPointer<QMenu> standingMenu_;
    StatusRequest currentEvent_ = StatusRequest::None;
    bool inPanel_ = true;
    bool settingLabel_ = false;
};
