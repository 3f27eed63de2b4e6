#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class QDBusServiceWatcher;

// Whether an assistive technology listens: the desktop's org.a11y.Status on the
// session bus (a screen reader on, or accessibility turned on), or
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON, the rule Qt applies to its own widgets. Follows
// changes while running, and counts as on until the bus has answered.
class AssistiveTechStatus : public QObject {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.a11y.Bus");
    static inline const QString path = QStringLiteral("/org/a11y/bus");
    static inline const QString interface = QStringLiteral("org.a11y.Status");

    explicit AssistiveTechStatus(QDBusConnection connection, QObject* parent = nullptr);
    ~AssistiveTechStatus() override;

    bool isOn() const { return alwaysOn_ || !known_ || enabled_ || screenReader_; }

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void propertiesChanged(const QString& interfaceName, const QVariantMap& changedProperties,
                           const QStringList& invalidated);

private:
    void read();
    // What the bus said, or that it has nobody to say it (both off).
    void update(bool enabled, bool screenReader);

    QDBusConnection connection_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    bool alwaysOn_;
    bool known_ = false;
    bool enabled_ = false;
    bool screenReader_ = false;
    int readNumber_ = 0;
};
