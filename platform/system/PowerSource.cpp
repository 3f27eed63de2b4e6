#include "platform/system/PowerSource.h"

#include "platform/system/KernelFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// Probed every few seconds while the app sits in the panel, so with plain system
// calls: QDir's listing and QFile's reads took 1.5 to 2 times as long, much of it
// in code that runs too rarely to stay cached.

// A supply's attribute ("BAT0/status"), read relative to the open class folder.
std::optional<QByteArray> readAttribute(int classFd, const std::string& supply, const char* name)
{
    const std::string relative = supply + '/' + name;
    const int fd = openKernelFileAt(classFd, relative.c_str());
    if (fd < 0)
        return std::nullopt;
    QByteArray text;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        text.append(buffer, n);
        // A short read is the end of the file (sysfs gives an attribute whole), and
        // attributes fit in a page.
        if (n < static_cast<ssize_t>(sizeof buffer) || text.size() > 4096)
            break;
    }
    ::close(fd);
    return text.trimmed();
}

std::optional<qint64> readInteger(int classFd, const std::string& supply, const char* name)
{
    const auto text = readAttribute(classFd, supply, name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// The class folder's entries by name; they are links to the supplies' device folders.
std::vector<std::string> supplyNames(DIR* dir)
{
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool isSystemBattery(int classFd, const std::string& supply, const QByteArray& type)
{
    if (type != "Battery")
        return false;
    // Peripherals (mice, keyboards) report scope Device.
    if (readAttribute(classFd, supply, "scope").value_or(QByteArray()) == "Device")
        return false;
    const auto present = readInteger(classFd, supply, "present");
    return !present || *present != 0;
}

bool isMainsOnline(int classFd, const std::string& supply, const QByteArray& type)
{
    return type == "Mains" && readInteger(classFd, supply, "online").value_or(0) == 1;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

std::optional<PowerSourceDescription> firstPowerSource(const QString& sysRoot)
{
    const QByteArray classPath = QFile::encodeName(sysRoot + QStringLiteral("/class/power_supply"));
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(classPath.constData()));
    if (!dir)
        return std::nullopt;
    const int classFd = ::dirfd(dir.get());

    std::optional<std::string> battery;
    bool mainsOnline = false;
    for (const std::string& name : supplyNames(dir.get())) {
        const QByteArray type = readAttribute(classFd, name, "type").value_or(QByteArray());
        if (!battery && isSystemBattery(classFd, name, type))
            battery = name;
        mainsOnline = mainsOnline || isMainsOnline(classFd, name, type);
    }
    if (!battery)
        return std::nullopt;

    const auto read = [&](const char* attribute) { return readInteger(classFd, *battery, attribute); };
    PowerSourceDescription d;
    // Percent if the driver gives it, else one of the two raw ratios.
    if (const auto capacity = read("capacity")) {
        d.currentCapacity = capacity;
        d.maxCapacity = 100;
    } else if (const auto now = read("energy_now")) {
        d.currentCapacity = now;
        d.maxCapacity = read("energy_full");
    } else if (const auto charge = read("charge_now")) {
        d.currentCapacity = charge;
        d.maxCapacity = read("charge_full");
    }
    if (const auto status = readAttribute(classFd, *battery, "status")) {
        const bool onBattery = *status == "Discharging" && !mainsOnline;
        d.powerSourceState = onBattery ? QStringLiteral("Battery Power") : QStringLiteral("AC Power");
        d.isCharging = *status == "Charging";
    }
    return d;
}
