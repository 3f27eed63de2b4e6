/*
 * Checks the choice and the release of resident pages that belong to loaded files. The first test
 * feeds made-up smaps text to the chooser and compares the spans it returns. The second releases
 * pages of the running test process, measures the drop through /proc/self/smaps, then paints,
 * fires a timer and calls the bus to show that the process still works.
 */
#include "platform/process/ResidentPages.h"

#include <QColor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// One mapping of smaps text: its header, then the fields the choice reads.
std::string mappingText(const char* range, const char* perms, const char* path, int rssKb, int anonymousKb = 0,
                        int lockedKb = 0)
{
    // The range is hexadecimal without a prefix, as in smaps. The Size line is the same for every
    // mapping and need not agree with the range.
    std::ostringstream out;
    out << range << ' ' << perms << " 00000000 08:01 4242                       " << path << '\n'
        << "Size:                  8 kB\n"
        << "Rss:                " << rssKb << " kB\n"
        << "Pss:                   1 kB\n"
        << "Anonymous:          " << anonymousKb << " kB\n"
        << "Locked:             " << lockedKb << " kB\n"
        << "VmFlags: rd mr mw me\n";
    return out.str();
}

// Resident kB of the mappings whose path holds `name`, read without Qt.
std::size_t residentKbOf(const std::string& name)
{
    // Qt code used here would bring pages of the very library being measured back into memory.
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool matching = false;
    std::size_t kb = 0;
    while (std::getline(smaps, line)) {
        // Matches only at the start of the line. A mapping's fields follow its header, so
        // `matching` still speaks of the mapping this figure belongs to.
        if (line.rfind("Rss:", 0) == 0) {
            if (matching)
                kb += std::stoul(line.substr(4));
        } else if (!line.empty() && line.find(':') > line.find(' ')) {
            // In a header the first space comes before the first colon ("1000-3000 r--p 00000000
            // 08:01"), while in a field such as "Size:   8 kB" the colon comes first.
            matching = line.find(name) != std::string::npos;
        }
    }
    return kb;
}

QImage paintedSample()
{
    // Fixed shapes and colours, so two calls in one process can be compared pixel by pixel. The
    // curves and smoothed edges send the painter through a fair amount of library code.
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x3d, 0xd6, 0xc4));
    painter.drawRoundedRect(QRectF(4.5, 3.5, 50, 40), 8, 8);
    painter.setPen(QPen(Qt::red, 2.5));
    painter.drawLine(QPointF(0, 47), QPointF(63, 0));
    return image;
}

} // namespace

TEST(ResidentPages, ChoosesOnlyUnchangedPagesOfLoadedFiles)
{
    struct Case {
        const char* what;
        std::string text;
        bool chosen;
    };
    // Chosen are private, unwritable mappings of a file with no anonymous and no locked pages.
    // Each refused case breaks at least one of these conditions.
    const Case cases[] = {
        {"a library's tables", mappingText("1000-3000", "r--p", "/usr/lib/libx.so.1", 8), true},
        {"a library's code", mappingText("3000-5000", "r-xp", "/usr/lib/libx.so.1", 8), true},
        {"relocated, copied on write", mappingText("5000-6000", "r--p", "/usr/lib/libx.so.1", 4, 4), false},
        {"a library's data", mappingText("6000-7000", "rw-p", "/usr/lib/libx.so.1", 4, 4), false},
        {"a cache some code maps for a while", mappingText("7000-9000", "r--s", "/var/cache/fc/x.cache", 8), false},
        {"the kernel's page", mappingText("9000-a000", "r-xp", "[vdso]", 4), false},
        {"anonymous", mappingText("a000-b000", "r--p", "", 4), false},
        {"a program whose path has spaces, since replaced",
         mappingText("b000-c000", "r-xp", "/opt/my app/bin/app (deleted)", 4), true},
        {"locked in memory", mappingText("c000-d000", "r-xp", "/usr/lib/liblocked.so", 4, 0, 4), false},
    };
    std::string smaps;
    for (const Case& c : cases)
        smaps += c.text;
    // All mappings are passed as one text, so fields credited to the wrong header would show up as
    // wrong choices.
    const std::vector<ResidentPages::Span> chosen = ResidentPages::unchangedFileMappings(smaps);
    for (const Case& c : cases) {
        // The start address identifies a case: "1000-3000" gives 0x1000, looked up among the
        // chosen spans.
        const std::uintptr_t begin = std::stoul(c.text.substr(0, c.text.find('-')), nullptr, 16);
        const bool found = std::any_of(chosen.begin(), chosen.end(),
                                       [&](const ResidentPages::Span& s) { return s.begin == begin; });
        EXPECT_EQ(found, c.chosen) << c.what;
    }
    // The loop looks only for known addresses; the count also rules out spans that belong to no
    // case.
    ASSERT_EQ(chosen.size(), 3u);
    // The third field is in bytes: 8 kB resident becomes 8192. The spans keep the order of the
    // text.
    EXPECT_EQ(chosen[0], (ResidentPages::Span{0x1000, 0x3000, 8 * 1024}));
    EXPECT_TRUE(ResidentPages::unchangedFileMappings("").empty());
    EXPECT_TRUE(ResidentPages::unchangedFileMappings("garbage\nRss: 4 kB\n").empty());
}

// Released in this very process: the libraries' code, constants and relocated tables
// (every virtual call goes through them) must work as before, and the event loop and
// the bus too.
TEST(ResidentPages, ReleasedProcessKeepsWorking)
{
    // Painting first also brings the library's drawing code into memory, so there is something to
    // release.
    const QImage before = paintedSample();
    const std::size_t guiBefore = residentKbOf("libQt6Gui");
    // If no mapping matched the name, the comparisons below would prove nothing.
    ASSERT_GT(guiBefore, 0u);

    const ResidentPages::Released released = ResidentPages::release();
    EXPECT_GT(released.mappings, 0);
    // Kilobytes against bytes: with 6000 kB resident before, more than 3,072,000 bytes must have
    // been released.
    EXPECT_GT(released.fileBytes, guiBefore * 1024 / 2);
    // Measured before anything is painted again, since running the library's code brings its pages
    // back. Half is the limit, not zero, because the figure also counts pages that are not
    // released, such as the library's written data.
    const std::size_t guiAfter = residentKbOf("libQt6Gui");
    EXPECT_LT(guiAfter, guiBefore / 2) << guiBefore << " kB before, " << guiAfter << " kB after";

    // The painting code is read in from its file again as it runs, and must give the same pixels.
    EXPECT_EQ(paintedSample(), before);
    bool fired = false;
    QTimer::singleShot(1, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }));
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "run under dbus-run-session";
    // The connection asks the bus about its own unique name, which takes a full round trip to the
    // daemon.
    EXPECT_TRUE(bus.interface()->isServiceRegistered(bus.baseService()).value());
    // A second release finds far less to give back.
    EXPECT_LT(ResidentPages::release().fileBytes, released.fileBytes);
}
