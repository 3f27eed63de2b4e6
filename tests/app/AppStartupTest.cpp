#include "panel/DBusTestSupport.h"

#include "AppTestSupport.h"

#include "app/AppLaunch.h"
#include "app/Application.h"
#include "panel/PanelManager.h"
#include "engine/SystemMonitor.h"
#include "panel/sni/DBusMenuTypes.h"
#include "panel/sni/SniStatusItem.h"

#include <QDBusArgument>
#include <QMenu>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

// The whole launch in this process: core pair, policy, no window, closing a window
// keeps Brimlo running, and "Quit Brimlo" from the panel's menu ends the loop.
TEST(AppStartup, LaunchesIntoThePanelAndQuitsFromTheMenu)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    Application* app = Application::instance();
    ASSERT_NE(app, nullptr);
    TestWatcher watcher;
    ASSERT_TRUE(watcher.start());
    TestPanel panel;
    QTemporaryDir dir;

    // Started at login: the launch itself opens no window.
    AppLaunch::Options loginLaunch;
    loginLaunch.systemUptime = [] { return 12.0; };
    AppLaunch delegate(testCore(dir), loginLaunch);
    // The status item exists and carries its label before launching finishes.
    PanelManager& menuBar = delegate.core().panel();
    ASSERT_NE(menuBar.statusItem(), nullptr);
    EXPECT_EQ(menuBar.statusItem()->title(), QStringLiteral("Brimlo"));
    EXPECT_EQ(menuBar.monitor(), &delegate.core().monitor());
    EXPECT_FALSE(delegate.launchCompleted());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed()) << "closing the last window never ends Brimlo";

    auto* item = qobject_cast<SniStatusItem*>(menuBar.statusItem());
    ASSERT_NE(item, nullptr);
    bool stillRunningAfterWindowClosed = false;
    bool quitRequested = false;
    QTimer::singleShot(0, [&] {
        // The quick-stats menu exists from the start for the panel to read; nothing is shown.
        const QWidgetList topLevels = QApplication::topLevelWidgets();
        EXPECT_TRUE(std::none_of(topLevels.cbegin(), topLevels.cend(), [](QWidget* w) { return w->isVisible(); }));
        EXPECT_EQ(topLevels, QWidgetList{menuBar.contextMenu()});

        QWidget window;
        window.show();
        window.close();
        QTest::qWait(100);
        stillRunningAfterWindowClosed = true;

        if (!QTest::qWaitFor([&] { return item->isRegistered(); }, kWaitMs))
            return app->exit(3);
        const QString service = item->serviceName();
        const auto menuCall = [&](const QString& method, const QVariantList& args) {
            return panel.call(service, SniStatusItem::menuObjectPath, QStringLiteral("com.canonical.dbusmenu"),
                              method, args);
        };
        menuCall(QStringLiteral("AboutToShow"), {0});
        const QDBusMessage reply = menuCall(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        const auto root = qdbus_cast<DBusMenuLayoutItem>(reply.arguments().value(1).value<QDBusArgument>());
        if (root.children.isEmpty())
            return app->exit(4);
        quitRequested = true;
        menuCall(QStringLiteral("Event"),
                 {root.children.constLast().id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    });
    // A safety net so a broken quit fails the test instead of hanging it.
    QTimer::singleShot(kWaitMs * 2, app, [app] { app->exit(5); });

    EXPECT_EQ(app->run(delegate), 0);
    EXPECT_TRUE(stillRunningAfterWindowClosed);
    EXPECT_TRUE(quitRequested);
    EXPECT_TRUE(delegate.launchCompleted());
}
