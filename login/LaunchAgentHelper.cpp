/*
 * Keeps one launch agent file in the home folder; its presence is the whole on or off state.
 * Installing builds the property list text, creates the folder, writes the file and has launchctl
 * load it, stopping at the first file error. Uninstalling starts the unload, then deletes the
 * file. The overloads without a home folder fill in the current user's and, for installing, the
 * running bundle.
 */
#include "login/LaunchAgentHelper.h"

#include "platform/process/BundleInfo.h"
#include "platform/files/FileWrites.h"
#include "platform/files/UserFiles.h"

#include <QFile>
#include <QProcess>

namespace LaunchAgentHelper {

namespace {

QString folderPath(const QString& home)
{
    return home + QStringLiteral("/Library/LaunchAgents");
}

// Works in one pass over the input, so an ampersand it adds is not escaped again: R&D comes out as
// R&amp;D. Quotes stay as they are, which suits text between elements but not an attribute value.
QString escapeXml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

// Fire and forget: neither the outcome nor a failure to start matters.
void startLaunchctl(const QString& launchctl, const QString& verb, const QString& path)
{
    QProcess::startDetached(launchctl, {verb, path});
}

} // namespace

QString plistPath(const QString& home)
{
    return folderPath(home) + QStringLiteral("/com.brimlo.app.plist");
}

QString plistPath()
{
    return plistPath(homeDirectory());
}

bool isInstalled(const QString& home)
{
    return QFile::exists(plistPath(home));
}

bool isInstalled()
{
    return isInstalled(homeDirectory());
}

QByteArray plistText(const QString& label, const QString& bundlePath)
{
    // One arg() call fills both places in a single pass; with chained calls, a %2 inside the label
    // would itself be replaced by the path.
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\">\n"
                       "<dict>\n"
                       "  <key>Label</key>\n"
                       "  <string>%1</string>\n"
                       "  <key>ProgramArguments</key>\n"
                       "  <array>\n"
                       "    <string>/usr/bin/open</string>\n"
                       "    <string>-a</string>\n"
                       "    <string>%2</string>\n"
                       "  </array>\n"
                       "  <key>RunAtLoad</key>\n"
                       "  <true/>\n"
                       "</dict>\n"
                       "</plist>")
            .arg(escapeXml(label.isEmpty() ? defaultLabel : label), escapeXml(bundlePath));
    return text.toUtf8();
}

std::optional<SystemError> install(const QString& home, const QString& bundlePath,
                                   const QString& bundleIdentifier, const QString& launchctl)
{
    const QByteArray text = plistText(bundleIdentifier, bundlePath);
    if (auto error = makeFolder(folderPath(home), QStringLiteral("Could not create the launch agents folder")))
        return error;
    if (auto error = writeFileAtomically(plistPath(home), text,
                                         QStringLiteral("Could not write the launch agent")))
        return error;
    // Comes last because launchctl is handed the path of the finished file. With RunAtLoad set,
    // loading also runs the open command right away.
    startLaunchctl(launchctl, QStringLiteral("load"), plistPath(home));
    return std::nullopt;
}

std::optional<SystemError> install()
{
    const QString bundle = applicationBundlePath();
    const auto info = readBundleInfo(bundle);
    // Without bundle info the label is empty and plistText() uses the default one; the file name
    // is the same either way.
    return install(homeDirectory(), bundle, info ? info->identifier : QString());
}

std::optional<SystemError> uninstall(const QString& home, const QString& launchctl)
{
    startLaunchctl(launchctl, QStringLiteral("unload"), plistPath(home));
    return removeFile(plistPath(home), QStringLiteral("Could not remove the launch agent"));
}

std::optional<SystemError> uninstall()
{
    return uninstall(homeDirectory());
}

} // namespace LaunchAgentHelper
