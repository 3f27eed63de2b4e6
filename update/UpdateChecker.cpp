/*
 * Asks a release feed for its latest release, compares that version with the installed one and
 * reports the outcome in alerts. A check builds the address, starts a WebGet of its own and passes
 * the reply to finish(), which decodes and compares it. The alert is put off to a later turn of
 * the event loop, and checkFinished follows once it has been answered. Checks share just the
 * configuration and the alert presenter, so several can be under way together.
 */
#include "update/UpdateChecker.h"

#include "BuildSettings.h"
#include "platform/widgets/Alert.h"
#include "platform/process/BundleInfo.h"
#include "platform/events/MainQueue.h"
#include "platform/session/OpenAddress.h"
#include "platform/web/WebGet.h"
#include "update/GitHubRelease.h"
#include "update/VersionOrder.h"

#include <QPointer>

UpdateChecker::UpdateChecker(Config config, std::unique_ptr<AlertPresenter> alerts, QObject* parent)
    : QObject(parent), config_(std::move(config)), alerts_(std::move(alerts))
{
}

// Defined here because the header only declares AlertPresenter, and destroying the unique_ptr
// needs the complete type.
UpdateChecker::~UpdateChecker() = default;

UpdateChecker& UpdateChecker::shared()
{
    // Built once, on the first call, so a later change to the environment variable has no effect.
    // The application object must exist by then, as it becomes the parent.
    static UpdateChecker* checker = [] {
        QString base = QString::fromUtf8(BuildSettings::releaseFeedBaseURL);
        const QString override = qEnvironmentVariable("BRIMLO_RELEASE_FEED_BASE_URL");
        if (!override.isEmpty())
            base = override;
        Config config{QUrl(base, QUrl::StrictMode), QString::fromUtf8(BuildSettings::repoOwner),
                      applicationBundlePath()};
        // Lives as long as the application object; checks still running then are dropped.
        return new UpdateChecker(std::move(config), std::make_unique<MessageBoxPresenter>(),
                                 QCoreApplication::instance());
    }();
    return *checker;
}

QUrl UpdateChecker::requestAddress() const
{
    // A root without a scheme counts as relative and is turned down, as is an empty owner, which
    // would leave a gap in the path.
    if (!config_.feedBase.isValid() || config_.feedBase.isRelative() || config_.repoOwner.isEmpty())
        return {};
    QString base = config_.feedBase.toString();
    // Trailing slashes go first, so a root ending in one or more of them gives the same address as
    // a root without.
    while (base.endsWith(u'/'))
        base.chop(1);
    const QUrl url(base + QStringLiteral("/repos/") + config_.repoOwner + u'/' + QLatin1String(repoName) +
                       QStringLiteral("/releases/latest"),
                   QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

void UpdateChecker::checkForUpdates(bool showIfUpToDate)
{
    const QUrl url = requestAddress();
    if (!url.isValid())
        return;
    // Owned by the checker, so a checker that goes away takes its requests along.
    auto* get = new WebGet(WebGet::helperIn(config_.bundlePath), this);
    // With the checker as context object the connection ends when it is destroyed. The request is
    // freed with deleteLater because it is still emitting its signal here.
    connect(get, &WebGet::finished, this, [this, get, showIfUpToDate](const WebResponse& response) {
        get->deleteLater();
        finish(response, showIfUpToDate);
    });
    // The time-out ends a request that has been idle this long, from connecting on.
    get->start({url, {{"Accept", "application/vnd.github+json"}}, config_.timeoutMs});
}

void UpdateChecker::finish(const WebResponse& response, bool showIfUpToDate)
{
    // The alerts run after this method has returned, and the checker may be gone by then. A
    // QPointer turns null in that case where a plain pointer would dangle.
    const QPointer<UpdateChecker> weak(this);
    // Anything but a 200 with a body counts as no answer: a 404 is treated just like a failed
    // connection.
    const bool answered = !response.failed && response.status == 200 && !response.body.isEmpty();
    const std::optional<GitHubRelease> release = answered ? GitHubRelease::decode(response.body) : std::nullopt;
    // Alerts run on a later turn of the event loop, after the request is done with.
    if (!release) {
        // In a silent check the failure shows nothing, but the end of the check is still
        // signalled.
        runOnMain(weak, [showIfUpToDate](UpdateChecker* self) {
            if (showIfUpToDate)
                self->showNetworkError();
            Q_EMIT self->checkFinished();
        });
        return;
    }
    const QString latest = versionFromTag(release->tagName);
    const QString installed = installedVersion();
    // Without a readable installed version "0" stands in, so a release such as 1.4.0 still counts
    // as newer.
    const QString current = installed.isEmpty() ? QStringLiteral("0") : installed;
    // Equal versions give 0 and an older release a negative number; neither is offered as an
    // update.
    const bool newer = compareVersions(latest, current) > 0;
    // The strings are captured by copy, as the response and the decoded release no longer exist
    // when this runs.
    runOnMain(weak, [=, url = release->htmlUrl](UpdateChecker* self) {
        if (newer)
            self->showUpdateAvailable(latest, url);
        else if (showIfUpToDate)
            self->showUpToDate(current);
        // runModal returns when the alert has been answered, so the signal comes after the user's
        // choice.
        Q_EMIT self->checkFinished();
    });
}

QString UpdateChecker::installedVersion() const
{
    // Read from the bundle on each call, not remembered from an earlier check.
    const std::optional<BundleInfo> info = readBundleInfo(config_.bundlePath);
    return info ? info->shortVersion : QString();
}

void UpdateChecker::showUpdateAvailable(const QString& version, const QString& releaseUrl)
{
    const int choice = alerts_->runModal({
        QStringLiteral("Brimlo ") + version + QStringLiteral(" is Available"),
        QStringLiteral("You have version ") + installedVersion() +
            QStringLiteral(". Would you like to download the update?"),
        {QStringLiteral("Download"), QStringLiteral("Later")},
    });
    // The result is the index of the button: 0 is Download, and any other answer opens nothing.
    if (choice != 0)
        return;
    // The address comes from a remote document: only a web page may be opened, never
    // another scheme (file:, a desktop handler, …).
    const QUrl page(releaseUrl, QUrl::StrictMode);
    const QString scheme = page.scheme().toLower();
    // A host is required as well, so an address that is no more than a scheme and a path is not
    // opened.
    if (page.isValid() && (scheme == u"https" || scheme == u"http") && !page.host().isEmpty())
        openAddress(page);
}

void UpdateChecker::showUpToDate(const QString& current)
{
    // With a single button there is no choice to look at, so the result is dropped.
    alerts_->runModal({
        QStringLiteral("You're Up to Date"),
        QStringLiteral("Brimlo ") + current + QStringLiteral(" is the latest version."),
        {QStringLiteral("OK")},
    });
}

void UpdateChecker::showNetworkError()
{
    // Also shown when the server did answer but not usably, for example with a 404 or a body
    // without a tag name.
    alerts_->runModal({
        QStringLiteral("Update Check Failed"),
        QStringLiteral("Could not reach GitHub. Check your internet connection and try again."),
        {QStringLiteral("OK")},
    });
}
