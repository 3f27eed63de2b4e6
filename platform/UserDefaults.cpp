#include "platform/UserDefaults.h"

#include "platform/UserFiles.h"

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

} // namespace

UserDefaults::UserDefaults(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

UserDefaults::~UserDefaults()
{
    // Changes not written yet go now; if they cannot, this is the last chance to say so.
    checkWritten();
}

std::optional<QString> UserDefaults::saveProblem() const
{
    return saveProblem_;
}

void UserDefaults::noteChange()
{
    // One write and one look at its outcome per turn of the event loop, however many
    // changes it made (a window being dragged changes its frame on every move).
    if (checkPending_)
        return;
    checkPending_ = true;
    QTimer::singleShot(0, this, [this] { checkWritten(); });
}

void UserDefaults::checkWritten()
{
    checkPending_ = false;
    settings_->sync();
    if (settings_->status() == QSettings::NoError || saveProblem_)
        return;
    saveProblem_ = saveProblemText(settings_->fileName());
    qWarning().noquote() << QStringLiteral("brimlo: ") + *saveProblem_ + QLatin1Char(' ') + changesKeptNote;
    Q_EMIT saveProblemFound();
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults store(standardFilePath());
    return store;
}

QString UserDefaults::standardFilePath()
{
    return configHome() + QStringLiteral("/brimlo/brimlo.conf");
}

QString UserDefaults::filePath() const
{
    return settings_->fileName();
}

bool UserDefaults::contains(const QString& key) const
{
    return settings_->contains(key);
}

void UserDefaults::remove(const QString& key)
{
    settings_->remove(key);
    noteChange();
}

qint64 UserDefaults::integer(const QString& key) const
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

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    settings_->setValue(key, value);
    noteChange();
}

bool UserDefaults::boolean(const QString& key) const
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

void UserDefaults::setBoolean(const QString& key, bool value)
{
    settings_->setValue(key, value);
    noteChange();
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    const QVariant v = settings_->value(key);
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    settings_->setValue(key, value);
    noteChange();
}

std::optional<QString> UserDefaults::text(const QString& key) const
{
    const QVariant v = settings_->value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void UserDefaults::setText(const QString& key, const QString& value)
{
    settings_->setValue(key, value);
    noteChange();
}

void UserDefaults::sync()
{
    checkWritten();
}
