#pragma once

#include <QByteArray>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// The per-user key-value store every part of Brimlo shares. One INI file in the
// XDG config folder. Byte arrays keep their type on disk ("@ByteArray(...)"), so a
// data value and a text value under the same key stay distinguishable; integers
// and booleans come back as text after a restart and are converted on read.
//
// A change that cannot be written (a read-only folder, a folder in the file's place,
// a full disk) is kept for the rest of the run; the first such failure is reported
// once, on standard error and through saveProblem() for the windows to show.
// A file with lines that cannot be read (hand-edited) keeps every setting that can;
// that is reported once too, through readProblem(), and is no failure to save.
class SettingsStore : public QObject {
    Q_OBJECT

public:
    // A store backed by the given INI file (tests use a temporary one).
    explicit SettingsStore(const QString& filePath);
    ~SettingsStore() override;

    // The application's store: $XDG_CONFIG_HOME/brimlo/brimlo.conf, read once per process.
    static SettingsStore& standard();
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

    // Writes pending changes to disk now (they are also written on destruction, and
    // at the next turn of the event loop after a change).
    void sync();

    // Why changes cannot be saved, naming the file; none until a write has failed.
    std::optional<QString> saveProblem() const;
    // Why part of the file could not be read, naming it and what was kept; none when
    // all of it was read.
    std::optional<QString> readProblem() const;

    // What a reader of saveProblem() needs to know next.
    static inline const QString changesKeptNote = QStringLiteral("Changes last until Brimlo quits.");

Q_SIGNALS:
    // The first time a change could not be written.
    void saveProblemFound();

private:
    void noteChange();
    void checkWritten();
    void noteUnreadableLines();

    std::unique_ptr<QSettings> settings_;
    bool checkPending_ = false;
    std::optional<QString> saveProblem_;
    std::optional<QString> readProblem_;
};
