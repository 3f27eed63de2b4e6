/*
 * Checks a fixed ring of 60 samples from outside, through push(), samples() and copyTo(), and from
 * inside, through its open head and buf. Samples go in one at a time and come out as a list
 * ordered by age, however far the ring has turned.
 */
#include "engine/HistoryBuf.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(HistoryBuf, ClampsEveryValueIntoZeroToOne)
{
    // NaN compares false with everything, so a clamp built on comparisons alone can let it
    // through; the last pair demands 0 for it.
    const std::pair<double, double> cases[] = {{-3, 0}, {0, 0}, {0.25, 0.25}, {1, 1}, {1.5, 1}, {NAN, 0}};
    HistoryBuf h;
    for (const auto& [in, stored] : cases)
        h.push(in);
    const QList<double> s = h.samples();
    ASSERT_EQ(s.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(s[static_cast<qsizetype>(i)], cases[i].second) << i;
}

TEST(HistoryBuf, KeepsTheLastSixtyOldestFirst)
{
    HistoryBuf h;
    EXPECT_TRUE(h.samples().isEmpty());
    for (int i = 1; i <= 3; ++i)
        h.push(i / 100.0);
    EXPECT_EQ(h.samples(), (QList<double>{0.01, 0.02, 0.03}));

    for (int i = 4; i <= 60; ++i)
        h.push(i / 100.0);
    EXPECT_EQ(h.samples().size(), 60);
    // The 60th push went into slot 59, so head has wrapped to 0, the slot the next push
    // overwrites.
    EXPECT_EQ(h.head, 0);

    h.push(0.61); // the 61st drops the first
    QList<double> s = h.samples();
    ASSERT_EQ(s.size(), 60);
    EXPECT_EQ(s.front(), 0.02);
    EXPECT_EQ(s.back(), 0.61);

    // A full ring whose head is 17 reads slots 17..59 then 0..16.
    HistoryBuf full;
    for (int i = 0; i < 60 + 17; ++i)
        full.push(i / 100.0);
    ASSERT_EQ(full.head, 17);
    s = full.samples();
    // Pushes 61 to 77 replaced slots 0 to 16, which leaves 0.17 in slot 17 as the oldest. Index 42
    // is slot 17 + 42 = 59, and index 43 wraps to slot 0.
    EXPECT_EQ(s.front(), full.buf[17]);
    EXPECT_EQ(s[42], full.buf[59]);
    EXPECT_EQ(s[43], full.buf[0]);
    EXPECT_EQ(s.back(), full.buf[16]);
}

TEST(HistoryBuf, CopyToReusesTheListButNotACopyOfIt)
{
    HistoryBuf h;
    h.push(0.1);
    h.push(0.2);
    QList<double> series = {0.9, 0.9, 0.9, 0.9};
    h.copyTo(series); // a longer list shrinks
    EXPECT_EQ(series, (QList<double>{0.1, 0.2}));

    const QList<double> held = series; // a view's copy
    // QList shares its storage between copies, so refilling series must detach it first or held
    // would change too.
    h.push(0.3);
    h.copyTo(series);
    EXPECT_EQ(series, (QList<double>{0.1, 0.2, 0.3}));
    EXPECT_EQ(held, (QList<double>{0.1, 0.2}));

    HistoryBuf().copyTo(series);
    EXPECT_TRUE(series.isEmpty());
}
