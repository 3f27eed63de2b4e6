#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// The per-user key-value store every part of Brimlo shares. One INI file in the
// XDG config folder. Byte arrays keep their type on disk ("@ByteArray(...)"), so a
// data value and a text value under the same key stay distinguishable; integers
// and booleans come back as text after a restart and are converted on read.
class UserDefaults {
public:
    // A store backed by the given INI file (tests use a temporary one).
    explicit UserDefaults(const QString& filePath);

    // The application's store: $XDG_CONFIG_HOME/brimlo/brimlo.conf, read once per process.
    static UserDefaults& standard();
    // Where standard() lives for the current environment.
    static QString standardFilePath();

    QString filePath() const;

    bool contains(const QString& key) const;
    void remove(const QString& key);

    // Missing or not a number reads as 0, like the home platform's integer lookup; a
    // fraction is cut off, and a number beyond 64 bits ("1e30", "inf") saturates.
    qint64 integer(const QString& key) const;
    void setInteger(const QString& key, qint64 value);

    // Missing or not a boolean reads as false.
    bool boolean(const QString& key) const;
    void setBoolean(const QString& key, bool value);

    // Only a value stored as data counts; a text value under the key reads as none.
    std::optional<QByteArray> data(const QString& key) const;
    void setData(const QString& key, const QByteArray& value);

    std::optional<QString> text(const QString& key) const;
    void setText(const QString& key, const QString& value);

    // Writes pending changes to disk now (they are also written on destruction).
    void sync();

private:
    std::unique_ptr<QSettings> settings_;
};
