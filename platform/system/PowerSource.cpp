#include "platform/system/PowerSource.h"

#include <QDir>
#include <QFile>

namespace {

std::optional<QByteArray> readAttribute(const QString& dir, const char* name)
{
    QFile file(dir + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll().trimmed();
}

std::optional<qint64> readInteger(const QString& dir, const char* name)
{
    const auto text = readAttribute(dir, name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

bool isSystemBattery(const QString& dir)
{
    if (readAttribute(dir, "type").value_or(QByteArray()) != "Battery")
        return false;
    // Peripherals (mice, keyboards) report scope Device.
    if (readAttribute(dir, "scope").value_or(QByteArray()) == "Device")
        return false;
    const auto present = readInteger(dir, "present");
    return !present || *present != 0;
}

bool isMainsOnline(const QString& dir)
{
    return readAttribute(dir, "type").value_or(QByteArray()) == "Mains"
        && readInteger(dir, "online").value_or(0) == 1;
}

} // namespace

std::optional<PowerSourceDescription> firstPowerSource(const QString& sysRoot)
{
    const QDir classDir(sysRoot + QStringLiteral("/class/power_supply"));
    const QStringList names = classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);

    std::optional<QString> battery;
    bool mainsOnline = false;
    for (const QString& name : names) {
        const QString dir = classDir.filePath(name);
        if (!battery && isSystemBattery(dir))
            battery = dir;
        mainsOnline = mainsOnline || isMainsOnline(dir);
    }
    if (!battery)
        return std::nullopt;

    PowerSourceDescription d;
    // Percent if the driver gives it, else one of the two raw ratios.
    if (const auto capacity = readInteger(*battery, "capacity")) {
        d.currentCapacity = capacity;
        d.maxCapacity = 100;
    } else if (const auto now = readInteger(*battery, "energy_now")) {
        d.currentCapacity = now;
        d.maxCapacity = readInteger(*battery, "energy_full");
    } else if (const auto charge = readInteger(*battery, "charge_now")) {
        d.currentCapacity = charge;
        d.maxCapacity = readInteger(*battery, "charge_full");
    }
    if (const auto status = readAttribute(*battery, "status")) {
        const bool onBattery = *status == "Discharging" && !mainsOnline;
        d.powerSourceState = onBattery ? QStringLiteral("Battery Power") : QStringLiteral("AC Power");
        d.isCharging = *status == "Charging";
    }
    return d;
}
