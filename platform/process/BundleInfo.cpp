/*
 * Locates the bundle folder around the running executable and reads three text values from a
 * bundle's Contents/Info.plist. readBundleInfo() loads the file and parseInfoPlist() walks its XML
 * once, pairing each top-level string with the key remembered just before it.
 */
#include "platform/process/BundleInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

QString applicationBundlePath()
{
    // Resolves the link to the real executable; the result is empty when that file no longer
    // exists.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (exe.isEmpty())
        return {};
    QDir dir = QFileInfo(exe).dir(); // Contents/MacOS
    dir.cdUp();                      // Contents
    dir.cdUp();                      // Brimlo.app
    return dir.absolutePath();
}

std::optional<BundleInfo> parseInfoPlist(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    BundleInfo info;
    bool sawPlist = false;
    int depth = 0; // dict nesting; only the top dictionary's keys count
    QString key;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("plist")) {
                sawPlist = true;
            } else if (name == QLatin1String("dict")) {
                ++depth;
            } else if (name == QLatin1String("key") && depth == 1) {
                // readElementText() also consumes the closing tag, so the loop goes on after it.
                key = reader.readElementText();
            } else if (name == QLatin1String("string") && depth == 1) {
                const QString value = reader.readElementText();
                if (key == QLatin1String("CFBundleShortVersionString"))
                    info.shortVersion = value;
                else if (key == QLatin1String("CFBundleIdentifier"))
                    info.identifier = value;
                else if (key == QLatin1String("NSHumanReadableCopyright"))
                    info.copyright = value;
                // A key serves one value: a further string without its own key matches nothing.
                key.clear();
            } else if (depth == 1) {
                // Another kind of value uses up the key too, so strings inside a top-level array
                // are not taken for it.
                key.clear();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("dict")) {
            --depth;
        }
    }
    // Malformed XML discards even the values already read, whereas an absent key just leaves its
    // field unset.
    if (reader.hasError() || !sawPlist)
        return std::nullopt;
    return info;
}

std::optional<BundleInfo> readBundleInfo(const QString& bundlePath)
{
    QFile file(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseInfoPlist(file.readAll());
}
