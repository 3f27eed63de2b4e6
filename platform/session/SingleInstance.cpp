/*
 * Decides whether this process becomes the running instance or hands its launch to another.
 * claim() takes the bus route when a bus is usable and the lock route otherwise; both forward a
 * later launch's request as activateRequested(). A successful claim keeps its served object or
 * lock alive until release(), while a claim that ends as HandedOver or NoAnswer has already
 * released them.
 */
#include "platform/session/SingleInstance.h"

#include "platform/session/FreedesktopApplication.h"
#include "platform/session/InstanceLock.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStandardPaths>

namespace {
// The owner may quit between our failed claim and our call; then the name is free.
constexpr int claimAttempts = 3;
} // namespace

SingleInstance::SingleInstance(Config config, QObject* parent) : QObject(parent), config_(std::move(config)) {}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::userRuntimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::Claim SingleInstance::claim()
{
    // A configured bus that is not connected also leads to the lock, not to the session bus.
    QDBusConnection bus = config_.bus.value_or(QDBusConnection::sessionBus());
    if (bus.isConnected() && bus.interface())
        return claimOnBus(bus);
    return claimWithLock();
}

SingleInstance::Claim SingleInstance::claimOnBus(QDBusConnection bus)
{
    onBus_ = true;
    const QString path = FreedesktopApplication::objectPathFor(config_.appId);
    // Serve first, so a request that arrives the moment the name is ours is answered.
    served_ = new FreedesktopApplication(this);
    connect(served_, &FreedesktopApplication::activated, this, &SingleInstance::activateRequested);
    served_->registerOn(bus, path);

    for (int attempt = 0; attempt < claimAttempts; ++attempt) {
        // Without queueing, a taken name is reported at once and this process does not inherit it
        // later, when the owner quits.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
            config_.appId, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            ownsName_ = true;
            return Claim::Primary;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(config_.appId, path,
                                                           QLatin1String(FreedesktopApplication::interfaceName),
                                                           QStringLiteral("Activate"));
        call << QVariant::fromValue(QMap<QString, QVariant>{});
        // Blocks this thread for up to answerTimeoutMs per attempt. With the default of 3000 and
        // three attempts, the calls can add up to about 9 seconds.
        const QDBusMessage answer = bus.call(call, QDBus::Block, config_.answerTimeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage) {
            // Only the served object goes away here; ownsName_ is still false, so the name is left
            // to its owner.
            release();
            return Claim::HandedOver;
        }
        // An owner that quit while we called leaves the name free: try again.
        const QDBusReply<bool> stillOwned = bus.interface()->isServiceRegistered(config_.appId);
        // Only a clear answer that the name is free leads to another attempt; a failed query
        // counts as still owned.
        if (stillOwned.isValid() && !stillOwned.value())
            continue;
        holder_ = QStringLiteral("the Brimlo that owns %1 on the session bus (%2)")
                      .arg(config_.appId, answer.errorName());
        release();
        return Claim::NoAnswer;
    }
    holder_ = QStringLiteral("the owner of %1 on the session bus kept changing").arg(config_.appId);
    release();
    return Claim::NoAnswer;
}

SingleInstance::Claim SingleInstance::claimWithLock()
{
    const QString folder = config_.runtimeFolder.isEmpty() ? userRuntimeFolder() : config_.runtimeFolder;
    lock_ = new InstanceLock(folder, config_.appId, config_.answerTimeoutMs, this);
    connect(lock_, &InstanceLock::activateRequested, this, &SingleInstance::activateRequested);
    const InstanceLock::Claim claim = lock_->claim();
    switch (claim) {
    // lock_ stays in place, because deleting it would let the next launch become primary as well.
    case InstanceLock::Claim::Primary:
        return Claim::Primary;
    case InstanceLock::Claim::HandedOver:
        release();
        return Claim::HandedOver;
    case InstanceLock::Claim::NoAnswer:
        // The path has to be read before release() deletes lock_.
        holder_ = QStringLiteral("the Brimlo holding %1").arg(lock_->lockPath());
        release();
        return Claim::NoAnswer;
    }
    return Claim::Primary;
}

// Can be called repeatedly: the pointers are cleared, so the destructor does nothing more after an
// explicit release.
void SingleInstance::release()
{
    if (served_) {
        QDBusConnection bus = config_.bus.value_or(QDBusConnection::sessionBus());
        // The name goes before the object, so a launch that still finds the name owned also finds
        // something serving at the path.
        if (ownsName_ && bus.isConnected())
            bus.unregisterService(config_.appId);
        bus.unregisterObject(FreedesktopApplication::objectPathFor(config_.appId));
        delete served_;
        served_ = nullptr;
        ownsName_ = false;
    }
    if (lock_) {
        lock_->release();
        delete lock_;
        lock_ = nullptr;
    }
}
