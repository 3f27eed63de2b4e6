#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class AlertPresenter;
struct WebResponse;

// Asks the release feed for the latest Brimlo and tells the user when it is newer
// than the running one. Keeps no state between checks; two checks in a row run side
// by side. Each request is made by a short-lived helper process (WebGet), so the
// TLS stack never stays loaded in the app.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    struct Config {
        QUrl feedBase;      // the feed's root, e.g. https://api.github.com
        QString repoOwner;  // account that owns the repository
        QString bundlePath; // the application folder: its Info.plist names the running version,
                            // and its web helper makes the request
    };

    static constexpr char repoName[] = "brimlo";
    static constexpr int timeoutMs = 8000;

    UpdateChecker(Config config, std::unique_ptr<AlertPresenter> alerts, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // The process's checker, made on first use from the build settings (the
    // environment variable BRIMLO_RELEASE_FEED_BASE_URL replaces the feed's root, so
    // test runs and mirrors never reach the public feed).
    static UpdateChecker& shared();

    // Starts one check and returns at once. A newer release is always announced;
    // with showIfUpToDate an up-to-date result and failures are announced too.
    void checkForUpdates(bool showIfUpToDate);

    // GET <feedBase>/repos/<owner>/brimlo/releases/latest; invalid when the parts do
    // not make an address.
    QUrl requestAddress() const;

Q_SIGNALS:
    // After each check has run its course, alerts included.
    void checkFinished();

private:
    void finish(const WebResponse& response, bool showIfUpToDate);
    // The running version as Info.plist gives it; empty when it is missing.
    QString installedVersion() const;

    void showUpdateAvailable(const QString& version, const QString& releaseUrl);
    void showUpToDate(const QString& current);
    void showNetworkError();

    Config config_;
    std::unique_ptr<AlertPresenter> alerts_;
};
