// The release feed's answer, and the order of the versions it names: the input is
// decoded as the feed's document, and also split in two version texts to compare.

#include "update/GitHubRelease.h"
#include "update/VersionOrder.h"

#include <cstdint>
#include <cstdlib>

namespace {

int sign(int x)
{
    return (x > 0) - (x < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto release = GitHubRelease::decode(bytes))
        compareVersions(versionFromTag(release->tagName), QStringLiteral("1.0.0"));

    const qsizetype split = bytes.indexOf('\n');
    const QString a = versionFromTag(QString::fromUtf8(bytes.left(split < 0 ? bytes.size() / 2 : split)));
    const QString b = versionFromTag(QString::fromUtf8(bytes.mid(split < 0 ? bytes.size() / 2 : split + 1)));
    // An order: each text equals itself, and swapping the two flips the answer.
    if (compareVersions(a, a) != 0 || compareVersions(b, b) != 0)
        std::abort();
    if (sign(compareVersions(a, b)) != -sign(compareVersions(b, a)))
        std::abort();
    return 0;
}
