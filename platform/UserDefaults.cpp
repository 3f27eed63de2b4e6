#include "platform/UserDefaults.h"

#include <QDir>
#include <QStandardPaths>

#include <cmath>
#include <limits>

UserDefaults::UserDefaults(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults store(standardFilePath());
    return store;
}

QString UserDefaults::standardFilePath()
{
    // GenericConfigLocation honours XDG_CONFIG_HOME and falls back to ~/.config.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("brimlo/brimlo.conf"));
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
}

void UserDefaults::sync()
{
    settings_->sync();
}
