#include "PanelFixture.h"
#include "support/NotificationRecorder.h"

#include "panel/StatusLabel.h"
#include "panel/sni/DBusMenuExporter.h"

#include <QDBusObjectPath>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>

// GLib names a struct member "signals", which Qt's keyword macro would rewrite.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

class StatusNotifier : public PanelFixture {
protected:
    // A label of the figures that stand still on the test machine (no CPU, no
    // separator): battery, download and upload as asked; waits until it is made.
    void relabel(bool battery, bool down, bool up)
    {
        LabelSettings s;
        s.show(Figure::Cpu) = false;
        s.separator = StatSeparator::none;
        s.show(Figure::Battery) = battery;
        s.show(Figure::NetDown) = down;
        s.show(Figure::NetUp) = up;
        QSignalSpy rebuilt(manager.get(), &PanelManager::labelUpdated);
        manager->setSettings(s);
        ASSERT_TRUE(rebuilt.wait(kWaitMs));
    }
};

const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

const QStringList kDefaultMenu = {QStringLiteral("-"), QStringLiteral("Open Brimlo"),
                                  QStringLiteral("Settings\u2026"), QStringLiteral("-"),
                                  QStringLiteral("Quit Brimlo")};

} // namespace

TEST_F(StatusNotifier, RegistersWithTheWatcherAndPublishesTheLabel)
{
    EXPECT_EQ(watcher.registrations, QStringList{service()});
    EXPECT_EQ(watcher.lastSender, QDBusConnection::sessionBus().baseService());
    EXPECT_FALSE(item->isTrayFallbackActive());

    // Only the CPU figure is on and no sample has arrived yet.
    EXPECT_EQ(itemProperty(QStringLiteral("XAyatanaLabel")).toString(), QStringLiteral("Brimlo"));
    EXPECT_EQ(itemProperty(QStringLiteral("XAyatanaLabelGuide")).toString(), QStringLiteral("CPU 100%"));
    EXPECT_EQ(itemProperty(QStringLiteral("Id")).toString(), QStringLiteral("brimlo"));
    EXPECT_EQ(itemProperty(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    EXPECT_EQ(itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path(), QStringLiteral("/MenuBar"));

    const auto pixmaps = qdbus_cast<QList<DBusImage>>(itemProperty(QStringLiteral("IconPixmap")).value<QDBusArgument>());
    ASSERT_FALSE(pixmaps.isEmpty());
    for (const DBusImage& img : pixmaps) {
        EXPECT_EQ(img.width, img.height);
        EXPECT_EQ(img.pixels.size(), qsizetype(img.width) * img.height * 4);
    }

    ASSERT_TRUE(panel.listen(service(), SniStatusItem::itemPath, kItemInterface, QStringLiteral("XAyatanaNewLabel")));
    LabelSettings s;
    s.show(Figure::Cpu) = false;
    s.show(Figure::Battery) = true;
    s.show(Figure::NetDown) = true;
    s.separator = StatSeparator::none;
    manager->setSettings(s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.signalsReceived.isEmpty(); }, kWaitMs));
    const QVariantList args = panel.signalsReceived.first().arguments();
    // This machine has no battery: its figure is a dash. The host's label has its
    // numbers padded with figure spaces to the digits the figure takes in practice
    // (GNOME ignores the guide); the tooltip keeps the plain label.
    const QString hostLabel = QString::fromUtf8("—% ↓") + QStringLiteral("\u2007\u20070B");
    EXPECT_EQ(args.value(0).toString(), hostLabel);
    EXPECT_EQ(args.value(1).toString(), StatusLabel::widest(s));
    EXPECT_EQ(itemProperty(QStringLiteral("XAyatanaLabel")).toString(), hostLabel);

    const auto tip = qdbus_cast<DBusToolTip>(itemProperty(QStringLiteral("ToolTip")).value<QDBusArgument>());
    EXPECT_EQ(tip.title, QStringLiteral("Brimlo - right-click for stats"));
    EXPECT_EQ(tip.body, QString::fromUtf8("—% ↓0B"));
    // Re-read by every host after each NewToolTip: it stays small.
    EXPECT_TRUE(tip.images.isEmpty());

    // The same text again is not pushed to the host.
    QSignalSpy rebuilt(manager.get(), &PanelManager::labelUpdated);
    manager->setSettings(s);
    ASSERT_TRUE(rebuilt.wait(kWaitMs));
    itemProperty(QStringLiteral("XAyatanaLabel")); // a round trip after any signal would have left
    QTest::qWait(50);
    EXPECT_EQ(panel.signalsReceived.size(), 1);
}

// Hosts read the whole tooltip again on every NewToolTip, even those that never show
// it: a label changing every second announces the tooltip at most every five seconds,
// and whoever reads it gets the current label.
TEST_F(StatusNotifier, LabelChangesAnnounceTheToolTipSparingly)
{
    ASSERT_TRUE(panel.listen(service(), SniStatusItem::itemPath, kItemInterface, QStringLiteral("NewToolTip")));
    relabel(true, false, false);
    relabel(true, true, false);
    relabel(true, true, true);
    itemProperty(QStringLiteral("XAyatanaLabel")); // a round trip after any signal would have left
    QTest::qWait(50);
    EXPECT_TRUE(panel.signalsReceived.isEmpty()); // set-up announced the first label
    auto tip = qdbus_cast<DBusToolTip>(itemProperty(QStringLiteral("ToolTip")).value<QDBusArgument>());
    EXPECT_EQ(tip.body, QString::fromUtf8("—% ↓0B ↑0B"));

    // Once the interval has passed, the next change is announced.
    clock.advance(5100);
    panel.signalsReceived.clear();
    relabel(false, true, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.signalsReceived.isEmpty(); }, kWaitMs));
    tip = qdbus_cast<DBusToolTip>(itemProperty(QStringLiteral("ToolTip")).value<QDBusArgument>());
    EXPECT_EQ(tip.body, QString::fromUtf8("↓0B"));
}

// GNOME gives assistive tools the title as the item's name and re-reads it on every
// NewTitle; KDE re-reads every property. While no assistive tool listens, the title
// is announced as sparingly as the tooltip, the last change at the end of the
// interval; while one does, after every change, starting with a catch-up.
TEST_F(StatusNotifier, TheNameFollowsEveryChangeOnlyWhileAssistiveToolsListen)
{
    ASSERT_TRUE(panel.listen(service(), SniStatusItem::itemPath, kItemInterface, QStringLiteral("NewTitle")));
    ASSERT_TRUE(panel.listen(service(), SniStatusItem::itemPath, kItemInterface, QStringLiteral("XAyatanaNewLabel")));
    const auto received = [&](const char* name) {
        return std::count_if(panel.signalsReceived.cbegin(), panel.signalsReceived.cend(),
                             [&](const QDBusMessage& m) { return m.member() == QLatin1String(name); });
    };
    const auto relabelAndSettle = [&](bool battery, bool down, bool up) {
        relabel(battery, down, up);
        itemProperty(QStringLiteral("XAyatanaLabel")); // a round trip after the signals have left
        QTest::qWait(50);
    };
    const QString brimlo = QStringLiteral("Brimlo: ");
    // The item has had what the desktop's status said so far.
    const auto heard = [&](TestA11yStatus& desktop) {
        return desktop.reachedOver(service(), SniStatusItem::itemPath, kItemInterface);
    };

    // Nobody listens (this bus has no accessibility bus): every label is sent, the
    // title waits for the end of the interval the set-up's label started.
    relabelAndSettle(true, false, false);
    relabelAndSettle(true, true, false);
    relabelAndSettle(true, true, true);
    EXPECT_EQ(received("XAyatanaNewLabel"), 3);
    EXPECT_EQ(received("NewTitle"), 0);
    ASSERT_TRUE(stepUntil([&] { return received("NewTitle") == 1; }));
    EXPECT_EQ(itemProperty(QStringLiteral("Title")).toString(), brimlo + QString::fromUtf8("—% ↓0B ↑0B"));
    itemProperty(QStringLiteral("XAyatanaLabel")); // a round trip after any signal would have left
    QTest::qWait(50);
    EXPECT_EQ(received("NewTitle"), 1);

    // A screen reader starts: the name is current already, and follows each change.
    TestA11yStatus desktop(false, true);
    ASSERT_TRUE(desktop.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.reads() > 0; }, kWaitMs)) << "the item never asked";
    ASSERT_TRUE(heard(desktop));
    itemProperty(QStringLiteral("XAyatanaLabel"));
    QTest::qWait(50);
    EXPECT_EQ(received("NewTitle"), 1);
    relabelAndSettle(false, true, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("NewTitle") == 2; }, kWaitMs));
    EXPECT_EQ(itemProperty(QStringLiteral("Title")).toString(), brimlo + QString::fromUtf8("↓0B"));
    relabelAndSettle(false, true, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("NewTitle") == 3; }, kWaitMs));
    EXPECT_EQ(itemProperty(QStringLiteral("Title")).toString(), brimlo + QString::fromUtf8("↓0B ↑0B"));

    // It stops while the name is behind: nothing more until the interval's end.
    desktop.set(false, false);
    ASSERT_TRUE(heard(desktop));
    relabelAndSettle(true, false, false);
    relabelAndSettle(true, false, true);
    EXPECT_EQ(received("NewTitle"), 3);
    ASSERT_TRUE(stepUntil([&] { return received("NewTitle") == 4; }));
    EXPECT_EQ(itemProperty(QStringLiteral("Title")).toString(), brimlo + QString::fromUtf8("—% ↑0B"));

    // A screen reader that starts while the name is behind hears the figures at once.
    relabelAndSettle(false, false, true);
    ASSERT_EQ(received("NewTitle"), 4);
    desktop.set(true, false);
    ASSERT_TRUE(heard(desktop));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("NewTitle") == 5; }, kWaitMs));
    EXPECT_EQ(itemProperty(QStringLiteral("Title")).toString(), brimlo + QString::fromUtf8("↑0B"));
}

// A label that changes at every poll carries the title and the tooltip along in the
// same turn: the item wakes for them on its own only once the label stands still.
TEST_F(StatusNotifier, TitleAndToolTipRideOnTheLabelWhileItKeepsChanging)
{
    for (const char* name : {"XAyatanaNewLabel", "NewTitle", "NewToolTip"}) {
        ASSERT_TRUE(panel.listen(service(), SniStatusItem::itemPath, kItemInterface, QLatin1String(name)));
    }
    const qint64 start = clock.nowMs();
    for (int k = 0; clock.nowMs() - start < 7000; ++k) {
        relabel(k % 3 != 1, k % 3 != 2, true);
        itemProperty(QStringLiteral("XAyatanaLabel")); // a round trip after the turn's signals have left
        QTest::qWait(50);
        const qsizetype settled = panel.signalsReceived.size();
        clock.advance(450);
        itemProperty(QStringLiteral("XAyatanaLabel"));
        QTest::qWait(50);
        ASSERT_EQ(panel.signalsReceived.size(), settled)
            << "sent on a turn of its own: " << panel.signalsReceived.last().member().toStdString();
    }
    const auto announced = std::count_if(panel.signalsReceived.cbegin(), panel.signalsReceived.cend(),
                                         [](const QDBusMessage& m) { return m.member() == QLatin1String("NewToolTip"); });
    EXPECT_GE(announced, 1);
}

namespace {

// GNOME's host: a GDBusProxy for the item (its interface description leaves the
// label out), built the way GLib's hosts build it and served by this test's loop.
class GDBusProxyHost {
public:
    explicit GDBusProxyHost(const QString& service)
    {
        g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_GET_INVALIDATED_PROPERTIES, nullptr,
                                 service.toUtf8().constData(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                 nullptr, &GDBusProxyHost::created, this);
    }
    ~GDBusProxyHost()
    {
        if (proxy_)
            g_object_unref(proxy_);
    }
    bool ready() const { return proxy_ != nullptr; }
    // The host's cached value, as it shows it; it never asks again on its own.
    QString cached(const char* name) const
    {
        GVariant* v = g_dbus_proxy_get_cached_property(proxy_, name);
        const QString out = v ? QString::fromUtf8(g_variant_get_string(v, nullptr)) : QString();
        if (v)
            g_variant_unref(v);
        return out;
    }
    // Each change the proxy reported, as its property names.
    QList<QStringList> changes;

private:
    static void created(GObject*, GAsyncResult* result, gpointer self)
    {
        auto* host = static_cast<GDBusProxyHost*>(self);
        host->proxy_ = g_dbus_proxy_new_for_bus_finish(result, nullptr);
        if (host->proxy_)
            g_signal_connect(host->proxy_, "g-properties-changed", G_CALLBACK(&GDBusProxyHost::changed), host);
    }
    static void changed(GDBusProxy*, GVariant* properties, const gchar* const*, gpointer self)
    {
        QStringList names;
        GVariantIter it;
        const gchar* name = nullptr;
        g_variant_iter_init(&it, properties);
        while (g_variant_iter_next(&it, "{&sv}", &name, nullptr))
            names << QString::fromUtf8(name);
        names.sort();
        static_cast<GDBusProxyHost*>(self)->changes << names;
    }
    GDBusProxy* proxy_ = nullptr;
};

} // namespace

// A GDBusProxy takes the standard PropertiesChanged into its cache by itself: while an
// assistive tool listens, GNOME names the item from there with no round trip, every
// change. Otherwise the label signal alone carries each change (GNOME shows the label
// from its arguments) and the cache is left alone.
TEST_F(StatusNotifier, AGDBusProxyHostFollowsLabelAndNameWithoutAskingWhileAssistiveToolsListen)
{
    GDBusProxyHost host(service());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.ready(); }, kWaitMs)) << "GLib's main context is not served";
    ASSERT_EQ(host.cached("XAyatanaLabel"), QStringLiteral("Brimlo"));

    // Nobody listens (this bus has no accessibility bus): the label signal goes out,
    // the standard one does not.
    ASSERT_TRUE(panel.listen(service(), SniStatusItem::itemPath, kItemInterface, QStringLiteral("XAyatanaNewLabel")));
    relabel(true, false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.signalsReceived.isEmpty(); }, kWaitMs));
    EXPECT_EQ(panel.signalsReceived.last().arguments().value(0).toString(), QString::fromUtf8("—%"));
    itemProperty(QStringLiteral("XAyatanaLabel")); // a round trip after any signal would have left
    QTest::qWait(50);
    EXPECT_TRUE(host.changes.isEmpty());
    EXPECT_EQ(host.cached("XAyatanaLabel"), QStringLiteral("Brimlo"));

    // A screen reader starts: the cache catches up at once, in one change.
    TestA11yStatus desktop(false, true);
    ASSERT_TRUE(desktop.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.cached("Title") == QString::fromUtf8("Brimlo: —%"); }, kWaitMs));
    EXPECT_EQ(host.cached("XAyatanaLabel"), QString::fromUtf8("—%"));
    EXPECT_EQ(host.changes.size(), 1);

    LabelSettings s;
    s.show(Figure::Cpu) = false;
    s.separator = StatSeparator::none;
    struct Step {
        bool battery, down;
        QString label, name;
    };
    const QList<Step> steps = {
        {true, true, QString::fromUtf8("—% ↓") + QStringLiteral("\u2007\u20070B"), QString::fromUtf8("Brimlo: —% ↓0B")},
        {false, true, QString::fromUtf8("↓") + QStringLiteral("\u2007\u20070B"), QString::fromUtf8("Brimlo: ↓0B")},
    };
    for (const Step& step : steps) {
        s.show(Figure::Battery) = step.battery;
        s.show(Figure::NetDown) = step.down;
        host.changes.clear();
        manager->setSettings(s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.cached("XAyatanaLabel") == step.label; }, kWaitMs))
            << host.cached("XAyatanaLabel").toStdString();
        EXPECT_EQ(host.cached("Title"), step.name);
        EXPECT_EQ(host.cached("XAyatanaLabelGuide"), StatusLabel::widest(s));
        // One change each time: the label, its guide and the name together.
        ASSERT_EQ(host.changes.size(), 1);
        EXPECT_EQ(host.changes.first(),
                  (QStringList{QStringLiteral("Title"), QStringLiteral("XAyatanaLabel"), QStringLiteral("XAyatanaLabelGuide")}));
    }

    // The same label again changes nothing.
    host.changes.clear();
    QSignalSpy rebuilt(manager.get(), &PanelManager::labelUpdated);
    manager->setSettings(s);
    ASSERT_TRUE(rebuilt.wait(kWaitMs));
    itemProperty(QStringLiteral("XAyatanaLabel")); // a round trip after any signal would have left
    QTest::qWait(50);
    EXPECT_TRUE(host.changes.isEmpty());
}

namespace {

// The watcher is another program, started under the name a test gives it.
class WatcherOfAnotherProgram : public StatusNotifier {
protected:
    bool startWatcher() const override { return false; }
    void TearDown() override
    {
        stopProgram();
        StatusNotifier::TearDown();
    }
    // Starts it as `name` and waits until the item is registered with it.
    void startProgramAs(const QString& name)
    {
        const QString path = bin.filePath(name);
        ASSERT_TRUE(QFile::exists(path) || QFile::link(QStringLiteral(STANDIN_WATCHER), path));
        program.start(path, {});
        ASSERT_TRUE(program.waitForStarted(kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.canReadLine() || program.state() != QProcess::Running; },
                                    kWaitMs));
        ASSERT_EQ(program.readLine().trimmed(), "ready") << program.readAllStandardError().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return item->isRegistered(); }, kWaitMs));
    }
    void stopProgram()
    {
        if (program.state() == QProcess::NotRunning)
            return;
        program.closeWriteChannel();
        program.waitForFinished(kWaitMs);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !item->isRegistered(); }, kWaitMs));
    }
    qsizetype received(const char* name) const
    {
        return std::count_if(panel.signalsReceived.cbegin(), panel.signalsReceived.cend(),
                             [&](const QDBusMessage& m) { return m.member() == QLatin1String(name); });
    }

    QTemporaryDir bin;
    QProcess program;
};

} // namespace

// GNOME Shell's host takes the label from PropertiesChanged into its proxy's cache, a
// cheaper path for the shell than the label signal, and shows no tooltip: under its
// watcher the label and the name (sparingly, or each change while a screen reader
// listens) go that way, and nothing else is sent.
// The program's name decides: the same watcher under another name gets the label signal.
TEST_F(WatcherOfAnotherProgram, GnomeShellHearsTheLabelThroughTheStandardSignalAlone)
{
    for (const char* name : {"XAyatanaNewLabel", "NewTitle", "NewToolTip"}) {
        ASSERT_TRUE(panel.listen(service(), SniStatusItem::itemPath, kItemInterface, QLatin1String(name)));
    }
    struct Case {
        QString program;
        bool gnome;
    };
    const QList<Case> cases = {{QStringLiteral("gnome-shell"), true}, {QStringLiteral("xfce4-panel"), false},
                               {QStringLiteral("gnome-shell"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        startProgramAs(c.program);
        if (c.gnome) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return item->isGnomeShellHost(); }, kWaitMs));
        } else {
            QTest::qWait(300); // time to ask whose watcher it is
            EXPECT_FALSE(item->isGnomeShellHost());
        }
        GDBusProxyHost host(service());
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.ready(); }, kWaitMs));
        // The shell announces each opening of the menu: its figures are not renewed unasked.
        EXPECT_EQ(item->hostShowsMenuUnannounced(), !c.gnome);
        panel.signalsReceived.clear();

        relabel(true, false, false);
        relabel(true, true, false);
        itemProperty(QStringLiteral("XAyatanaLabel")); // a round trip after any signal would have left
        QTest::qWait(50);
        const QString label = QString::fromUtf8("—% ↓") + QStringLiteral("\u2007\u20070B");
        if (c.gnome) {
            EXPECT_EQ(host.cached("XAyatanaLabel"), label);
            EXPECT_EQ(received("XAyatanaNewLabel"), 0);
            // The name follows by the same signal once the interval is over; no tooltip, ever.
            ASSERT_TRUE(stepUntil([&] { return host.cached("Title") == QString::fromUtf8("Brimlo: —% ↓0B"); }));
            EXPECT_EQ(received("NewTitle"), 0);
            EXPECT_EQ(received("NewToolTip"), 0);

            // While a screen reader listens the name follows each change, the same way.
            // (The first change may come with the catch-up as it starts; the second cannot.)
            TestA11yStatus desktop(false, true);
            ASSERT_TRUE(desktop.start());
            for (const bool battery : {false, true}) {
                relabel(battery, true, false);
                const QString name = QString::fromUtf8(battery ? "Brimlo: —% ↓0B" : "Brimlo: ↓0B");
                ASSERT_TRUE(QTest::qWaitFor([&] { return host.cached("Title") == name; }, 2000))
                    << "not before the interval's end";
            }
            EXPECT_EQ(received("NewTitle"), 0);
            EXPECT_EQ(received("XAyatanaNewLabel"), 0);
        } else {
            EXPECT_EQ(received("XAyatanaNewLabel"), 2);
            EXPECT_NE(host.cached("XAyatanaLabel"), label);
        }
        stopProgram();
        relabel(false, false, true); // the next watcher's host reads the label as it is then
    }
}

// QtDBus leaves out, without a word, any member whose types it cannot map; hosts then
// get UnknownMethod. The introspection must carry both protocols completely.
TEST_F(StatusNotifier, IntrospectionCarriesEveryMemberWithItsSignature)
{
    const QStringList itemMembers = {
        "method ContextMenu(i,i)", "method Activate(i,i)", "method SecondaryActivate(i,i)", "method Scroll(i,s)",
        "signal NewTitle()", "signal NewIcon()", "signal NewAttentionIcon()", "signal NewOverlayIcon()",
        "signal NewToolTip()", "signal NewStatus(s)", "signal XAyatanaNewLabel(s,s)",
        "property Category s", "property Id s", "property Title s", "property Status s", "property WindowId i",
        "property IconThemePath s", "property IconName s", "property IconPixmap a(iiay)",
        "property OverlayIconName s", "property OverlayIconPixmap a(iiay)", "property AttentionIconName s",
        "property AttentionIconPixmap a(iiay)", "property AttentionMovieName s",
        "property ToolTip (sa(iiay)ss)", "property ItemIsMenu b", "property Menu o",
        "property XAyatanaLabel s", "property XAyatanaLabelGuide s", "property XAyatanaOrderingIndex u",
    };
    const QStringList menuMembers = {
        "method GetLayout(i,i,as,>u,>(ia{sv}av))",
        "method GetGroupProperties(ai,as,>a(ia{sv}))",
        "method GetProperty(i,s,>v)",
        "method Event(i,s,v,u)",
        "method EventGroup(a(isvu),>ai)",
        "method AboutToShow(i,>b)",
        "method AboutToShowGroup(ai,>ai,>ai)",
        "signal ItemsPropertiesUpdated(a(ia{sv}),a(ias))",
        "signal LayoutUpdated(u,i)",
        "signal ItemActivationRequested(i,u)",
        "property Version u", "property TextDirection s", "property Status s", "property IconThemePath as",
    };
    auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    EXPECT_EQ(sorted(introspectedMembers(panel.introspect(service(), SniStatusItem::itemPath), kItemInterface)),
              sorted(itemMembers));
    EXPECT_EQ(sorted(introspectedMembers(panel.introspect(service(), SniStatusItem::menuObjectPath), kMenuInterface)),
              sorted(menuMembers));
}

TEST_F(StatusNotifier, HostRightClickBuildsTheQuickStatsMenu)
{
    const QDBusMessage shown = menuCall(QStringLiteral("AboutToShow"), {0});
    ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
    EXPECT_TRUE(shown.arguments().value(0).toBool()); // the layout changed
    ASSERT_NE(manager->contextMenu(), nullptr);
    EXPECT_EQ(item->menu(), manager->contextMenu());

    const DBusMenuLayoutItem root = layout();
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value(QStringLiteral("children-display")).toString(), QStringLiteral("submenu"));
    EXPECT_EQ(describe(root), kDefaultMenu);

    const auto shortcutOf = [&](const QString& label) {
        for (const DBusMenuLayoutItem& c : root.children) {
            if (c.properties.value(QStringLiteral("label")) == label)
                return qdbus_cast<QList<QStringList>>(c.properties.value(QStringLiteral("shortcut")).value<QDBusArgument>());
        }
        return QList<QStringList>();
    };
    EXPECT_EQ(shortcutOf(QStringLiteral("Settings\u2026")),
              (QList<QStringList>{{QStringLiteral("Control"), QStringLiteral("comma")}}));
    EXPECT_EQ(shortcutOf(QStringLiteral("Quit Brimlo")),
              (QList<QStringList>{{QStringLiteral("Control"), QStringLiteral("q")}}));

    // The group form is a right click too; a fresh menu means fresh ids.
    QMenu* first = manager->contextMenu();
    const QDBusMessage group = menuCall(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0, 4242})});
    ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage) << group.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().value(0).value<QDBusArgument>()), QList<int>{0});
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().value(1).value<QDBusArgument>()), QList<int>{4242});
    EXPECT_NE(manager->contextMenu(), first);
    const DBusMenuLayoutItem again = layout();
    EXPECT_EQ(describe(again), kDefaultMenu);
    EXPECT_GT(idOf(again, QStringLiteral("Quit Brimlo")), idOf(root, QStringLiteral("Quit Brimlo")));

    // Unknown ids are errors, not silently empty layouts.
    EXPECT_EQ(menuCall(QStringLiteral("GetLayout"), {4242, -1, QStringList()}).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(menuCall(QStringLiteral("Event"),
                       {4242, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u})
                  .type(),
              QDBusMessage::ErrorMessage);
}

TEST_F(StatusNotifier, ClickedItemsRunTheirCommands)
{
    QSignalSpy windows(manager.get(), &PanelManager::mainWindowRequested);
    QSignalSpy settingsWindows(manager.get(), &PanelManager::settingsWindowRequested);
    menuCall(QStringLiteral("AboutToShow"), {0});
    const DBusMenuLayoutItem root = layout();
    QAction* quit = manager->contextMenu()->actions().constLast();
    ASSERT_EQ(quit->text(), QStringLiteral("Quit Brimlo"));
    QSignalSpy quitTriggered(quit, &QAction::triggered);

    const auto click = [&](const QString& label) {
        const int id = idOf(root, label);
        const QDBusMessage r = menuCall(QStringLiteral("Event"),
                                        {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << label.toStdString() << r.errorMessage().toStdString();
    };
    click(QStringLiteral("Open Brimlo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.count() == 1; }, kWaitMs));
    click(QStringLiteral("Settings\u2026"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settingsWindows.count() == 1; }, kWaitMs));
    click(QStringLiteral("Quit Brimlo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quitTriggered.count() == 1; }, kWaitMs));
    EXPECT_EQ(windows.count(), 1);
}

TEST_F(StatusNotifier, ClosingTheMenuDetachesItSoLeftClicksOpenTheWindow)
{
    QSignalSpy windows(manager.get(), &PanelManager::mainWindowRequested);
    menuCall(QStringLiteral("AboutToShow"), {0});
    ASSERT_NE(item->menu(), nullptr);

    menuCall(QStringLiteral("Event"), {0, QStringLiteral("closed"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(item->menu(), nullptr);
    // The closed menu stays exported, so a late click on one of its items still lands.
    EXPECT_EQ(describe(layout()), kDefaultMenu);

    const QDBusMessage r = itemCall(QStringLiteral("Activate"), {10, 10});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(windows.count(), 1);

    // A host that never reports the menu closed must not swallow later left clicks.
    menuCall(QStringLiteral("AboutToShow"), {0});
    ASSERT_NE(item->menu(), nullptr);
    itemCall(QStringLiteral("Activate"), {10, 10});
    EXPECT_EQ(item->menu(), nullptr);
    EXPECT_EQ(windows.count(), 2);
}

TEST_F(StatusNotifier, ContextMenuPopsTheMenuUpLocally)
{
    QSignalSpy windows(manager.get(), &PanelManager::mainWindowRequested);
    itemCall(QStringLiteral("ContextMenu"), {20, 30});
    QMenu* menu = manager->contextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(item->menu(), menu);

    menu->hide();
    EXPECT_EQ(item->menu(), nullptr);
    itemCall(QStringLiteral("Activate"), {20, 30});
    EXPECT_EQ(windows.count(), 1);
}

TEST_F(StatusNotifier, AMonitorThatIsGoneLeavesTheLabelAndEmptiesTheMenu)
{
    LabelSettings s;
    s.show(Figure::Battery) = true;
    manager->setSettings(s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->title() == QString::fromUtf8("—%"); }, kWaitMs));

    monitor.reset();
    QSignalSpy rebuilt(manager.get(), &PanelManager::labelUpdated);
    s.show(Figure::NetUp) = true;
    manager->setSettings(s);
    QTest::qWait(50);
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_EQ(itemProperty(QStringLiteral("XAyatanaLabel")).toString(), QString::fromUtf8("—%"));

    menuCall(QStringLiteral("AboutToShow"), {0});
    EXPECT_EQ(describe(layout()), kDefaultMenu);
}

TEST_F(StatusNotifier, ComesBackWhenTheWatcherRestarts)
{
    watcher.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->isTrayFallbackActive(); }, kWaitMs));
    EXPECT_FALSE(item->isRegistered());

    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->isRegistered(); }, kWaitMs));
    EXPECT_EQ(watcher.registrations, (QStringList{service(), service()}));
    EXPECT_FALSE(item->isTrayFallbackActive());
}

// GNOME's AppIndicator extension now and then drops an item it has just taken (its
// set-up failed): the item registers again, a few times, and only for its own name.
TEST_F(StatusNotifier, RegistersAgainWhenTheHostDropsIt)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->isInPanel(); }, kWaitMs));
    const auto registrations = [&] { return int(watcher.registrations.size()); };
    ASSERT_EQ(registrations(), 1);

    // Other items' drops, then this one's, by bus name and by name and path.
    watcher.drop(QStringLiteral("org.kde.StatusNotifierItem-1-1"));
    watcher.drop(service() + QStringLiteral("0"));
    watcher.drop(service());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->isInPanel(); }, kWaitMs)); // shown nowhere now
    ASSERT_TRUE(stepUntil([&] { return registrations() == 2 && manager->isInPanel(); }));
    watcher.drop(service() + QStringLiteral("/StatusNotifierItem"));
    ASSERT_TRUE(stepUntil([&] { return registrations() == 3 && item->isRegistered(); }));
    EXPECT_EQ(watcher.registrations, QStringList(3, service()));

    // A host that keeps dropping it is not asked for ever.
    watcher.drop(service());
    ASSERT_TRUE(stepUntil([&] { return registrations() == 4 && item->isRegistered(); }));
    watcher.drop(service());
    clock.advance(2500);
    QTest::qWait(200);
    EXPECT_EQ(registrations(), 4);
    EXPECT_FALSE(item->isRegistered());
    EXPECT_FALSE(manager->isInPanel());

    // A new watcher takes it at once.
    watcher.stop();
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return registrations() == 5 && manager->isInPanel(); }, kWaitMs));
}

namespace {
class WithoutWatcher : public PanelFixture {
protected:
    bool startWatcher() const override { return false; }
};
} // namespace

TEST_F(WithoutWatcher, TheTrayStandsInUntilAWatcherAppears)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->isTrayFallbackActive(); }, kWaitMs));
    EXPECT_FALSE(item->isRegistered());

    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->isRegistered(); }, kWaitMs));
    EXPECT_FALSE(item->isTrayFallbackActive());
    EXPECT_EQ(watcher.registrations, QStringList{service()});
}

// Brimlo can only be brought back from a panel that shows its item: it knows whether one does.
TEST_F(WithoutWatcher, KnowsWhetherAPanelShowsTheItem)
{
    // No watcher, and no tray here (offscreen): nothing shows the item.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->isTrayFallbackActive(); }, kWaitMs));
    EXPECT_FALSE(manager->isInPanel());
    QSignalSpy changed(manager.get(), &PanelManager::inPanelChanged);

    // A watcher without a panel host takes the item, but shows it nowhere.
    watcher.hosted = false;
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->isRegistered(); }, kWaitMs));
    QTest::qWait(200);
    EXPECT_FALSE(manager->isInPanel());
    EXPECT_TRUE(changed.isEmpty());

    watcher.hostArrives();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->isInPanel(); }, kWaitMs));
    EXPECT_EQ(changed.size(), 1);

    watcher.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->isInPanel(); }, kWaitMs));
}

// At start, once: a notification naming what this desktop lacks.
TEST_F(WithoutWatcher, TellsTheUserOnceThatNoPanelShowsIt)
{
    NotificationRecorder notifications({QStringLiteral("body")});
    ASSERT_TRUE(notifications.start());
    ASSERT_TRUE(stepUntil([&] { return !notifications.received.isEmpty(); }));
    EXPECT_EQ(notifications.received.first().summary, QStringLiteral("Brimlo has no place in the panel"));
    EXPECT_TRUE(notifications.received.first().body.startsWith(manager->noPanelNotice()));
    clock.advance(10 * PanelManager::panelGraceMs);
    QTest::qWait(200);
    EXPECT_EQ(notifications.received.size(), 1);
}
