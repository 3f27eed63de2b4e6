#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class FreedesktopApplication;
class InstanceLock;

// One running instance per user. With a session bus the first process owns the
// application's well-known name and serves org.freedesktop.Application at the path
// derived from it; a later launch calls Activate on it. Without a bus a lock in the
// user's runtime folder does the same (see InstanceLock).
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Primary,    // this process is the one instance
        HandedOver, // the running instance answered and takes over this launch
        NoAnswer,   // an instance holds the name or the lock but did not answer in time
    };

    struct Config {
        QString appId = QStringLiteral("com.brimlo.app");
        // Where the lock lives when there is no bus; empty: the user's runtime folder.
        QString runtimeFolder;
        int answerTimeoutMs = 3000;
        // None: the session bus when it is reachable, else the lock.
        std::optional<QDBusConnection> bus;
    };

    explicit SingleInstance(Config config, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Call once, before anything that must exist only once is started.
    Claim claim();
    // Lets the next launch become the instance (call when the event loop has ended).
    void release();

    // With NoAnswer: who did not answer, in words.
    QString holderDescription() const { return holder_; }
    bool onBus() const { return onBus_; }

    // The user's runtime folder ($XDG_RUNTIME_DIR, or a private folder Qt makes);
    // empty when there is none we may use.
    static QString userRuntimeFolder();

Q_SIGNALS:
    // Another launch or the desktop asked for this instance to come forward.
    void activateRequested();

private:
    Claim claimOnBus(QDBusConnection bus);
    Claim claimWithLock();

    Config config_;
    FreedesktopApplication* served_ = nullptr;
    InstanceLock* lock_ = nullptr;
    bool onBus_ = false;
    bool ownsName_ = false;
    QString holder_;
};
