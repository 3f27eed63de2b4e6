#include "platform/files/SettingsStore.h"

#include "platform/files/UserFiles.h"

#include <QDebug>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// What stands in the way of writing the store's file, as far as one can tell from
// outside: a folder in its place, a folder that cannot be made or written, else the
// write itself (a full disk).
QString saveProblemText(const QString& path)
{
    const QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("Settings cannot be saved: \u201C%1\u201D is a folder, not a file.").arg(path);
    const QString folder = file.absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("Settings cannot be saved to \u201C%1\u201D: its folder cannot be created.").arg(path);
    QTemporaryFile probe(folder + QStringLiteral("/.brimlo-probe-XXXXXX"));
    if (!probe.open())
        return QStringLiteral("Settings cannot be saved to \u201C%1\u201D: its folder cannot be written to (%2).")
            .arg(path, probe.errorString());
    return QStringLiteral("Settings cannot be saved to \u201C%1\u201D (is the disk full?).").arg(path);
}

QString readProblemText(const QString& path, qsizetype kept)
{
    const QString settings = kept == 1 ? QStringLiteral("1 setting") : QStringLiteral("%1 settings").arg(kept);
    return QStringLiteral("Some lines of \u201C%1\u201D cannot be read and are left out (the next save drops "
                          "them); the %2 read from it %3 kept.")
        .arg(path, settings, kept == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}

} // namespace

SettingsStore::SettingsStore(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    // Qt reads a section of the file when a key in it is first asked for: asking for
    // all of them now finds an unreadable line before a write could be blamed for it.
    settings_->allKeys();
    if (settings_->status() == QSettings::FormatError)
        noteUnreadableLines();
}

SettingsStore::~SettingsStore()
{
    // Changes not written yet go now; if they cannot, this is the last chance to say so.
    checkWritten();
}

std::optional<QString> SettingsStore::saveProblem() const
{
    return saveProblem_;
}

std::optional<QString> SettingsStore::readProblem() const
{
    return readProblem_;
}

void SettingsStore::noteUnreadableLines()
{
    // QSettings keeps the first error it meets, so a line it could not read would
    // hide every later failed write. A second object on the same file shares all the
    // first one read and holds (Qt keeps one copy per file and process), not its
    // error; made before the first goes, it takes over that copy instead of reading
    // the file again.
    const qsizetype kept = settings_->allKeys().size();
    settings_ = std::make_unique<QSettings>(settings_->fileName(), QSettings::IniFormat);
    if (readProblem_)
        return;
    readProblem_ = readProblemText(settings_->fileName(), kept);
    qWarning().noquote() << QStringLiteral("brimlo: ") + *readProblem_;
}

void SettingsStore::noteChange()
{
    // One write and one look at its outcome per turn of the event loop, however many
    // changes it made (a window being dragged changes its frame on every move).
    if (checkPending_)
        return;
    checkPending_ = true;
    QTimer::singleShot(0, this, [this] { checkWritten(); });
}

void SettingsStore::checkWritten()
{
    checkPending_ = false;
    settings_->sync();
    // Someone else wrote the file, with a line Qt cannot read; a change that could not be
    // written then is tried again by the object taking over, which has its own status.
    if (settings_->status() == QSettings::FormatError)
        noteUnreadableLines();
    if (settings_->status() == QSettings::NoError || saveProblem_)
        return;
    saveProblem_ = saveProblemText(settings_->fileName());
    qWarning().noquote() << QStringLiteral("brimlo: ") + *saveProblem_ + QLatin1Char(' ') + changesKeptNote;
    Q_EMIT saveProblemFound();
}

SettingsStore& SettingsStore::standard()
{
    static SettingsStore store(standardFilePath());
    return store;
}

QString SettingsStore::standardFilePath()
{
    return configHome() + QStringLiteral("/brimlo/brimlo.conf");
}

QString SettingsStore::filePath() const
{
    return settings_->fileName();
}

bool SettingsStore::contains(const QString& key) const
{
    return settings_->contains(key);
}

void SettingsStore::remove(const QString& key)
{
    settings_->remove(key);
    noteChange();
}

qint64 SettingsStore::integer(const QString& key) const
{
    const QVariant v = settings_->value(key);
    if (!v.isValid())
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    // "12.0" is still a number; anything else is not. Beyond the range it saturates
    // (the conversion itself would be undefined), and "nan" is no number at all.
    const double d = v.toDouble(&ok);
    if (!ok || std::isnan(d))
        return 0;
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (d >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (d < -kLimit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

void SettingsStore::setInteger(const QString& key, qint64 value)
{
    settings_->setValue(key, value);
    noteChange();
}

bool SettingsStore::boolean(const QString& key) const
{
    const QVariant v = settings_->value(key);
    if (!v.isValid())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("yes"))
        return true;
    bool ok = false;
    const qint64 n = s.toLongLong(&ok);
    return ok && n != 0;
}

void SettingsStore::setBoolean(const QString& key, bool value)
{
    settings_->setValue(key, value);
    noteChange();
}

std::optional<QByteArray> SettingsStore::data(const QString& key) const
{
    const QVariant v = settings_->value(key);
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

void SettingsStore::setData(const QString& key, const QByteArray& value)
{
    settings_->setValue(key, value);
    noteChange();
}

std::optional<QString> SettingsStore::text(const QString& key) const
{
    const QVariant v = settings_->value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void SettingsStore::setText(const QString& key, const QString& value)
{
    settings_->setValue(key, value);
    noteChange();
}

void SettingsStore::sync()
{
    checkWritten();
}
