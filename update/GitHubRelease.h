#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The two members of the release feed's latest-release document that Brimlo reads.
struct GitHubRelease {
    QString tagName; // "tag_name", e.g. "v1.4.0"
    QString htmlUrl; // "html_url", the release's web page

    // None unless the body is a JSON object holding both members as text; every
    // other member is ignored.
    static std::optional<GitHubRelease> decode(const QByteArray& body);
};
