/*
 * Turns the body of a release reply into a tag and a page address, or into nothing when the JSON
 * is broken or lacks either one.
 */
#include "update/GitHubRelease.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

std::optional<GitHubRelease> GitHubRelease::decode(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing member gives an undefined value, which is no string, so one check covers both
    // absent and wrongly typed members.
    const QJsonValue tag = object.value(QLatin1String("tag_name"));
    const QJsonValue page = object.value(QLatin1String("html_url"));
    if (!tag.isString() || !page.isString())
        return std::nullopt;
    return GitHubRelease{tag.toString(), page.toString()};
}
