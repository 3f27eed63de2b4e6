#include "WindowTestSupport.h"

#include "views/welcome/OnboardingHostView.h"
#include "views/welcome/OnboardingView.h"
#include "views/welcome/OnboardingWindowHelper.h"
#include "platform/files/SettingsStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>

namespace {

int visibleWelcomeWindows()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<OnboardingHostView*>(w) && w->isVisible() ? 1 : 0;
    return n;
}

} // namespace

// From a fresh install: the first opening of the dashboard brings the welcome window
// in front of it, once; "Get Started" ends it for good.
using FirstOpening = WindowFixture;

TEST_F(FirstOpening, TheDashboardComesFirstThenOneWelcomeWindowThenNeverAgain)
{
    OnboardingWindowHelper& helper = OnboardingWindowHelper::shared();
    SettingsStore::standard().remove(OnboardingView::doneKey);

    QElapsedTimer clock;
    clock.start();
    manager->openMainWindow();
    QWidget* dashboard = windows->dashboard();
    ASSERT_NE(dashboard, nullptr);
    EXPECT_TRUE(dashboard->isVisible());
    EXPECT_EQ(helper.window(), nullptr) << "the dashboard comes first";

    ASSERT_TRUE(QTest::qWaitFor([&] { return helper.window() != nullptr; }, kPatience));
    EXPECT_GE(clock.elapsed(), 290);
    QWidget* welcome = helper.window();
    EXPECT_TRUE(welcome->isVisible());
    // Centred, give or take the frame the window manager adds once it is shown.
    EXPECT_LE((welcome->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center())
                  .manhattanLength(),
              8);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == welcome; }, kPatience));

    // Opening the dashboard again while the welcome window is up (it was hidden
    // meanwhile): still one welcome window.
    dashboard->close();
    manager->openMainWindow();
    EXPECT_TRUE(dashboard->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWelcomeWindows() == 1; }, kPatience));
    QTest::qWait(600); // a second welcome window would have shown by now
    EXPECT_EQ(helper.window(), welcome);
    EXPECT_EQ(visibleWelcomeWindows(), 1);

    qobject_cast<OnboardingHostView*>(welcome)->view()->getStartedButton()->click();
    EXPECT_EQ(helper.window(), nullptr);
    EXPECT_EQ(visibleWelcomeWindows(), 0);
    EXPECT_TRUE(SettingsStore::standard().boolean(OnboardingView::doneKey));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dashboard; }, kPatience));

    // Done for good: later openings show the dashboard alone.
    dashboard->close();
    manager->openMainWindow();
    QTest::qWait(600);
    EXPECT_TRUE(dashboard->isVisible());
    EXPECT_EQ(helper.window(), nullptr);

    // The dashboard's gear opens the settings window.
    auto* gear = dashboard->findChild<QAbstractButton*>(QStringLiteral("settingsButton"));
    ASSERT_NE(gear, nullptr);
    gear->click();
    ASSERT_NE(windows->settingsWindow(), nullptr);
    EXPECT_TRUE(windows->settingsWindow()->isVisible());
}
