#include "WindowTestSupport.h"

#include "views/about/AboutWindowHelper.h"
#include "views/welcome/OnboardingWindowHelper.h"
#include "views/settings/SettingsView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Every text of `root` a person reads or hears: captions, tab titles, tooltips, and the
// names and descriptions screen readers speak.
QStringList textsOf(QWidget* root)
{
    QStringList texts{root->windowTitle()};
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i) << tabs->tabToolTip(i);
        texts << w->toolTip();
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w))
            texts << a->text(QAccessible::Name) << a->text(QAccessible::Description);
    }
    texts.removeAll(QString());
    return texts;
}

} // namespace

using PlatformWords = WindowFixture;

// On Linux the item sits in a panel, starts with the login, and reads Brimlo's own
// server: no window names a menu bar, a boot, or a macOS tool that does not run here.
TEST_F(PlatformWords, NoWindowNamesAMacThingOrAToolNotInUse)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->serverRunning(); }, kPatience));
    manager->openMainWindow();
    manager->openSettings();
    OnboardingWindowHelper::shared().show(monitor.get(), [] {});
    AboutWindowHelper::open();
    settle();
    auto* settings = qobject_cast<SettingsView*>(windows->settingsWindow());
    ASSERT_NE(settings, nullptr);
    // Every tab once on screen, so that what a tab builds when shown is there too.
    for (int i = 0; i < settings->tabs()->count(); ++i) {
        settings->tabs()->setCurrentIndex(i);
        settle();
    }

    const QRegularExpression macWords(QStringLiteral("menu ?bar|macmon|quellmar|\\bboot|\\bmac\\b|macos|\\bdock\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
    int windows = 0;
    QStringList all;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        ++windows;
        for (const QString& text : textsOf(w)) {
            all << text;
            EXPECT_FALSE(macWords.match(text).hasMatch()) << w->windowTitle().toStdString() << ": " << text.toStdString();
        }
    }
    EXPECT_GE(windows, 4); // the dashboard, settings, welcome and about windows
    // And what they say instead.
    for (const char* expected : {"Panel", "Show in Panel", "brimlo-server Status", "Brimlo on GitHub"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const QString& t) {
        return t.startsWith(QStringLiteral("Brimlo starts when you log in"));
    }));

    if (QWidget* w = OnboardingWindowHelper::shared().window())
        w->close();
    if (QWidget* w = AboutWindowHelper::window())
        w->close();
    settle();
}
