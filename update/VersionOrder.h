#pragma once

#include <QString>
#include <QStringView>

// Orders version texts the way people read them: runs of digits compare by their
// value (1.10 after 1.9), every other character compares as a character, and a text
// that is the start of the other comes first (1.2 before 1.2.0). Negative when a
// orders before b, zero when they are equal, positive when after.
int compareVersions(QStringView a, QStringView b);

// The version a release tag names: the tag without its leading lower-case "v"s.
QString versionFromTag(const QString& tag);
