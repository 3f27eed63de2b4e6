/*
 * Builds the welcome content and records in the settings that the onboarding is done. The button
 * goes through finish(), which writes the flag and then signals the host; hiding the view or
 * destroying it after it was shown writes the same flag. One departure can therefore reach
 * markDone() more than once, which is harmless because it stores the same value each time.
 */
#include "views/welcome/OnboardingView.h"

#include "login/LoginItemToggle.h"
#include "engine/SystemMonitor.h"
#include "views/welcome/OnboardingCard.h"
#include "platform/widgets/NamedColor.h"
#include "platform/widgets/SwitchControl.h"
#include "platform/widgets/TextStyle.h"
#include "platform/files/SettingsStore.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The wording differs by platform because the moment of starting does.
QString loginCardText()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("Brimlo starts at boot and keeps your stats visible in the menu bar from the moment you log in.");
#else
    // An autostart entry: it runs when the desktop session starts, not at boot.
    return QStringLiteral("Brimlo starts when you log in and keeps your stats visible in the panel from that moment on.");
#endif
}

} // namespace

OnboardingView::OnboardingView(SystemMonitor* monitor, QWidget* parent) : QWidget(parent), monitor_(monitor)
{
    // With the width fixed, wrapped texts can only grow downwards; the side margins of 24 below
    // leave 352 pixels for the card.
    setFixedWidth(400);

    auto* welcome = new QLabel(QStringLiteral("Welcome to Brimlo"));
    welcome->setFont(TextStyle::font(welcome->font(), 17, QFont::Bold));
    auto* subtitle = new QLabel(QStringLiteral("Set up a couple of things before you start."));
    subtitle->setFont(TextStyle::font(subtitle->font(), 12));
    TextStyle::makeSecondary(subtitle);
    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->setContentsMargins(0, 28, 0, 20);
    header->addWidget(welcome, 0, Qt::AlignHCenter);
    header->addWidget(subtitle, 0, Qt::AlignHCenter);

    // The card's action: the switch, and under it the reason a change failed.
    auto* loginAction = new QWidget;
    auto* actionRows = new QVBoxLayout(loginAction);
    actionRows->setContentsMargins(0, 0, 0, 0);
    actionRows->setSpacing(4);
    loginSwitch_ = new SwitchControl;
    loginSwitch_->setAccessibleName(QStringLiteral("Launch at Login"));
    loginError_ = new QLabel;
    loginError_->setFont(TextStyle::font(loginError_->font(), 9));
    loginError_->setWordWrap(true);
    loginError_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    TextStyle::setTextColor(loginError_, namedColor(NamedColor::Red));
    actionRows->addWidget(loginSwitch_, 0, Qt::AlignRight);
    // Added without an alignment, unlike the switch, so the label takes the full column width and
    // has room to wrap; its own alignment keeps the text at the right.
    actionRows->addWidget(loginError_);
    new LoginItemToggle(loginSwitch_, loginError_);
    // The reason may need a few lines; give it the card's room rather than 80 px.
    loginAction->setMaximumWidth(140);

    auto* cards = new QVBoxLayout;
    cards->setSpacing(10);
    cards->setContentsMargins(24, 0, 24, 0);
    cards->addWidget(new OnboardingCard(
        QStringLiteral("bolt.fill"), namedColor(NamedColor::Mint), QStringLiteral("Launch at Login"),
        loginCardText(),
        loginAction));

    getStarted_ = new QPushButton(QStringLiteral("Get Started"));
    getStarted_->setFont(TextStyle::font(getStarted_->font(), 13, QFont::DemiBold));
    getStarted_->setDefault(true);
    getStarted_->setMinimumHeight(32);
    getStarted_->setCursor(Qt::PointingHandCursor);
    // The colours come from the palette, so the button follows the desktop's theme. The focus rule
    // sets only the border, so the pressed background still applies to a focused button.
    getStarted_->setStyleSheet(QStringLiteral(
        "QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none;"
        " border-radius: 7px; padding: 6px 12px; }"
        "QPushButton:pressed { background: palette(dark); }"
        "QPushButton:focus { border: 2px solid palette(highlighted-text); }"));
    connect(getStarted_, &QPushButton::clicked, this, &OnboardingView::finish);
    auto* buttonRow = new QVBoxLayout;
    buttonRow->setContentsMargins(24, 20, 24, 24);
    buttonRow->addWidget(getStarted_);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addLayout(header);
    root->addLayout(cards);
    root->addLayout(buttonRow);
}

// Quitting while the window is up counts as leaving it too.
OnboardingView::~OnboardingView()
{
    // A destructor can't rely on hideEvent(): once this body has run, the override is no longer
    // reached from QWidget's own destructor. A view that was built but never shown leaves the
    // setting untouched.
    if (shown_)
        markDone();
}

void OnboardingView::showEvent(QShowEvent* event)
{
    // Set on the first show and not reset on hide, so it means "was ever on screen", not "is
    // visible now".
    shown_ = true;
    QWidget::showEvent(event);
}

void OnboardingView::hideEvent(QHideEvent* event)
{
    markDone();
    QWidget::hideEvent(event);
}

void OnboardingView::finish()
{
    // The flag is written before the signal, since the host's reaction may hide the window and
    // schedule its deletion.
    markDone();
    Q_EMIT presentedChanged(false);
}

void OnboardingView::markDone()
{
    SettingsStore& defaults = SettingsStore::standard();
    defaults.setBoolean(doneKey, true);
    // Syncs at once instead of leaving the write for later, as the program may be quitting when
    // this runs.
    defaults.sync();
}
