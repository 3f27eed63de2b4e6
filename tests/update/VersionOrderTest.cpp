/*
 * Pins three steps that lead from a feed's answer to a decision about an update: decoding the
 * JSON, turning the tag into a version and ordering two versions. The tests work on plain values,
 * without a server or a checker.
 */
#include "update/GitHubRelease.h"
#include "update/VersionOrder.h"

#include <gtest/gtest.h>

namespace {

// Reduces a result to -1, 0 or 1, so the table does not depend on how large a number
// compareVersions returns.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

TEST(VersionOrder, OrdersDigitRunsByValueAndTheRestAsCharacters)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // In "1.10" against "1.9" the "1." matches, then the runs 10 and 9 are compared by value; as
    // characters, '1' would come before '9'. The 23-digit row does not fit a 64-bit integer, so
    // runs cannot simply be converted to one.
    const Case cases[] = {
        {"1.10", "1.9", 1},
        {"1.2.10", "1.2.9", 1},
        {"10", "9", 1},
        {"1.2.0", "1.2", 1}, // a text that starts the other comes first
        {"1.2", "1.2", 0},
        {"1.02", "1.2", 0}, // the same number, written with a leading zero
        {"0", "0.0.1", -1},
        {"", "0", -1},
        {"", "", 0},
        {"1.2-beta", "1.2", 1},
        {"1.2a", "1.2b", -1},
        {"1.x", "1.1", 1},  // 'x' after '1' as characters
        {"V1.4", "1.2", 1}, // 'V' after '1'
        {"2.0", "10.0", -1},
        {"99999999999999999999999.1", "99999999999999999999998.9", 1}, // no overflow
        {"1.0.0", "1.0.0.0", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.order)
            << c.a << " vs " << c.b;
        // Swapping the two sides must flip the sign, and equal pairs must give 0 both ways.
        EXPECT_EQ(sign(compareVersions(QString::fromUtf8(c.b), QString::fromUtf8(c.a))), -c.order)
            << c.b << " vs " << c.a;
    }
}

TEST(VersionOrder, TagLosesOnlyItsLeadingLowerCaseVs)
{
    // Stripping stops at the first other character, so a later v stays, and a tag of just "v"
    // gives an empty version.
    const std::pair<const char*, const char*> cases[] = {
        {"v1.4.0", "1.4.0"}, {"vv2", "2"}, {"V1.4", "V1.4"}, {"1.2", "1.2"}, {"v", ""}, {"1.v2", "1.v2"},
    };
    for (const auto& [tag, version] : cases)
        EXPECT_EQ(versionFromTag(QString::fromUtf8(tag)), QString::fromUtf8(version)) << tag;
}

TEST(GitHubRelease, DecodesOnlyAnObjectWithBothMembersAsText)
{
    const auto release =
        GitHubRelease::decode(R"({"id":7,"tag_name":"v1.3.0","html_url":"https://x.test/r","assets":[]})");
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(release->tagName, QStringLiteral("v1.3.0"));
    EXPECT_EQ(release->htmlUrl, QStringLiteral("https://x.test/r"));

    // Each body breaks one condition: a member is missing or not text, the object sits in an
    // array, the JSON is cut short, or there is none.
    const char* undecodable[] = {
        R"({"tag_name":"v1.3.0"})",
        R"({"html_url":"https://x.test/r"})",
        R"({"tag_name":130,"html_url":"https://x.test/r"})",
        R"({"tag_name":"v1.3.0","html_url":null})",
        R"({"tag_name":["v1"],"html_url":"https://x.test/r"})",
        R"([{"tag_name":"v1.3.0","html_url":"https://x.test/r"}])",
        R"({"tag_name":"v1.3.0","html_url":"https://x.test/r")",
        "",
    };
    for (const char* body : undecodable)
        EXPECT_FALSE(GitHubRelease::decode(body).has_value()) << body;
}
