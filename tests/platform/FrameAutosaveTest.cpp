#include "platform/widgets/FrameAutosave.h"
#include "platform/files/SettingsStore.h"
#include "support/QtPrinters.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

// What the settings window and the dashboard have always stored reads back; anything
// else reads as nothing, so the window takes its first place.
TEST(FrameAutosave, ReadsWhatBothWindowsStoredAndNothingElse)
{
    const QList<std::pair<const char*, std::optional<QRect>>> cases = {
        {"40 50 900 640", QRect(40, 50, 900, 640)},    // the dashboard
        {"123 77 368 548", QRect(123, 77, 368, 548)},  // the settings window
        {"-1280 -20 820 570", QRect(-1280, -20, 820, 570)}, // a screen left of and above the first
        {"  5   6 700 520 ", QRect(5, 6, 700, 520)},
        {"", std::nullopt},
        {"junk", std::nullopt},
        {"1 2 3", std::nullopt},
        {"1 2 800 600 9", std::nullopt},
        {"1 2 0 600", std::nullopt},
        {"1 2 800 -5", std::nullopt},
        {"a 2 800 600", std::nullopt},
        {"1.5 2 800 600", std::nullopt},
        {"1,2,800,600", std::nullopt},
        {"1 2 800 999999", std::nullopt},
        {"99999999999 2 800 600", std::nullopt},
    };
    for (const auto& [text, frame] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FrameAutosave::decode(QString::fromLatin1(text)), frame);
        if (frame) {
            EXPECT_EQ(FrameAutosave::decode(FrameAutosave::encode(*frame)), frame);
        }
    }
    EXPECT_EQ(FrameAutosave::key(QStringLiteral("BrimloMain")), QStringLiteral("NSWindow Frame BrimloMain"));
}

// A frame whose title bar is whole on the screens stays; any other comes back onto the
// nearest, whole, and shrinks when it is larger than that screen.
TEST(FrameAutosave, AFrameOffEveryScreenComesBackOntoTheNearest)
{
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    const QList<QRect> one = {left};
    const QList<QRect> two = {left, right};
    struct Case {
        const char* what;
        QList<QRect> areas;
        QRect frame;
        QRect expected;
    };
    const Case cases[] = {
        {"inside", one, QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
        {"partly off below, the title bar on screen", one, QRect(300, 900, 800, 600), QRect(300, 900, 800, 600)},
        {"the close button off the right edge", one, QRect(1800, 900, 800, 600), QRect(1120, 480, 800, 600)},
        {"the title bar above the top", one, QRect(100, -20, 800, 600), QRect(100, 0, 800, 600)},
        {"across both screens", two, QRect(1500, 100, 800, 600), QRect(1500, 100, 800, 600)},
        {"across, below the shorter second screen", two, QRect(1500, 1000, 800, 600), QRect(1120, 480, 800, 600)},
        // Saved at scale 1 on 1280 x 800, restored at scale 2.
        {"a larger scale", {QRect(0, 0, 640, 400)}, QRect(560, 40, 700, 520), QRect(0, 0, 640, 400)},
        {"a sliver on the right edge", one, QRect(1900, 100, 800, 600), QRect(1120, 100, 800, 600)},
        {"on the second screen", two, QRect(2000, 100, 800, 600), QRect(2000, 100, 800, 600)},
        {"the second screen is gone", one, QRect(2000, 100, 800, 600), QRect(1120, 100, 800, 600)},
        {"far left", two, QRect(-3000, 200, 800, 600), QRect(0, 200, 800, 600)},
        {"far right, nearest the second", two, QRect(9000, 300, 800, 600), QRect(2400, 300, 800, 600)},
        {"below", one, QRect(300, 5000, 800, 600), QRect(300, 480, 800, 600)},
        {"larger than the screen", one, QRect(9000, 9000, 2500, 1500), QRect(0, 0, 1920, 1080)},
        {"no screens at all", {}, QRect(9000, 9000, 800, 600), QRect(9000, 9000, 800, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FrameAutosave::ontoScreens(c.frame, c.areas), c.expected);
    }
}

namespace {

struct FrameStore {
    QTemporaryDir dir;
    SettingsStore defaults{dir.filePath(QStringLiteral("brimlo.conf"))};
    const QString key = FrameAutosave::key(QStringLiteral("TestWindow"));
};

// Position with the window frame, size without: what the store holds.
QRect frameOf(const QWidget& w)
{
    return QRect(w.pos(), w.size());
}

void setFrame(QWidget* w, const QRect& frame)
{
    w->resize(frame.size());
    w->move(frame.topLeft());
}

} // namespace

// Attaching restores the stored frame (the size only for a resizable window, within
// its limits), takes the first place for nothing usable, and brings a lost window
// back onto the screen.
TEST(FrameAutosave, AttachPutsTheWindowWhereItWasOrInItsFirstPlace)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect first(screen.x() + 7, screen.y() + 8, 400, 300);
    const auto placeFirst = [&](QWidget* w) { setFrame(w, first); };
    struct Case {
        const char* what;
        std::optional<QString> stored;
        bool resizable;
        QRect expected;
    };
    const QPoint at = screen.topLeft() + QPoint(40, 50);
    const Case cases[] = {
        {"nothing stored", std::nullopt, true, first},
        {"unreadable", QStringLiteral("40 50 wide high"), true, first},
        {"a resizable window", FrameAutosave::encode(QRect(at, QSize(330, 250))), true, QRect(at, QSize(330, 250))},
        {"below its minimum", FrameAutosave::encode(QRect(at, QSize(100, 100))), true, QRect(at, QSize(200, 150))},
        {"a fixed size keeps its own", FrameAutosave::encode(QRect(at, QSize(330, 250))), false,
         QRect(at, QSize(400, 300))},
        {"off the screen", FrameAutosave::encode(QRect(screen.topLeft() + QPoint(9000, 9000), QSize(330, 250))), true,
         QRect(screen.bottomRight() - QPoint(329, 249), QSize(330, 250))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameStore store;
        if (c.stored)
            store.defaults.setText(store.key, *c.stored);
        QWidget window;
        setFrame(&window, first);
        if (c.resizable)
            window.setMinimumSize(200, 150);
        else
            window.setFixedSize(first.size());
        FrameAutosave::attach(&window, QStringLiteral("TestWindow"), store.defaults, placeFirst);
        EXPECT_EQ(frameOf(window), c.expected);
        window.show();
        EXPECT_EQ(frameOf(window), c.expected);
    }

    // Without a first place the window stays where it was made.
    FrameStore store;
    QWidget window;
    setFrame(&window, QRect(screen.topLeft() + QPoint(11, 12), QSize(300, 200)));
    FrameAutosave::attach(&window, QStringLiteral("TestWindow"), store.defaults);
    EXPECT_EQ(frameOf(window), QRect(screen.topLeft() + QPoint(11, 12), QSize(300, 200)));
}

// Placement before the first showing is not stored; the showing, every move and
// every resize are, and the next window of the name starts there.
TEST(FrameAutosave, EveryShowingMoveAndResizeIsStored)
{
    FrameStore store;
    const QPoint origin = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
    {
        QWidget window;
        FrameAutosave::attach(&window, QStringLiteral("TestWindow"), store.defaults,
                              [&](QWidget* w) { setFrame(w, QRect(origin + QPoint(10, 20), QSize(300, 200))); });
        window.move(origin + QPoint(30, 30));
        EXPECT_FALSE(store.defaults.contains(store.key));

        window.show();
        EXPECT_EQ(store.defaults.text(store.key), FrameAutosave::encode(frameOf(window)));
        window.move(origin + QPoint(60, 70));
        QCoreApplication::processEvents();
        EXPECT_EQ(store.defaults.text(store.key),
                  FrameAutosave::encode(QRect(origin + QPoint(60, 70), QSize(300, 200))));
        window.resize(320, 240);
        QCoreApplication::processEvents();
        EXPECT_EQ(store.defaults.text(store.key),
                  FrameAutosave::encode(QRect(origin + QPoint(60, 70), QSize(320, 240))));
        window.hide();
        window.move(origin + QPoint(90, 90));
        QCoreApplication::processEvents();
        EXPECT_EQ(store.defaults.text(store.key),
                  FrameAutosave::encode(QRect(origin + QPoint(60, 70), QSize(320, 240))))
            << "a hidden window's moves are not the user's";
    }
    QWidget next;
    FrameAutosave::attach(&next, QStringLiteral("TestWindow"), store.defaults);
    EXPECT_EQ(frameOf(next), QRect(origin + QPoint(60, 70), QSize(320, 240)));
}
