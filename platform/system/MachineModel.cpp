#include "platform/system/MachineModel.h"

#include "platform/system/KernelFile.h"

namespace {

QString readText(const QString& path)
{
    QByteArray bytes = readKernelFile(path, 4096).value_or(QByteArray());
    // Device-tree strings end in a zero byte; DMI ones in a newline.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes).simplified();
}

// Board makers leave these in fields they did not fill in.
bool isPlaceholder(const QString& text)
{
    static const char* const placeholders[] = {
        "To Be Filled By O.E.M.", "To be filled by O.E.M.", "System Product Name", "System Version",
        "Default string", "Not Applicable", "Not Specified", "None", "Type1ProductConfigId", "O.E.M.",
        "System manufacturer", "Unknown", "x.x"};
    if (text.isEmpty())
        return true;
    for (const char* p : placeholders) {
        if (text.compare(QLatin1String(p), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString dmiModel(const QString& root)
{
    // With a root of "/" the path starts with two slashes, which Linux reads as one.
    const QString dmi = root + QStringLiteral("/sys/class/dmi/id/");
    const QString vendor = readText(dmi + QStringLiteral("sys_vendor"));
    QString model = readText(dmi + QStringLiteral("product_name"));
    // Lenovo keeps a machine-type code in product_name and the readable name in
    // product_version ("20QDCTO1WW" / "ThinkPad X1 Carbon 7th").
    if (vendor.compare(QLatin1String("LENOVO"), Qt::CaseInsensitive) == 0) {
        const QString version = readText(dmi + QStringLiteral("product_version"));
        // A placeholder here keeps the product_name read above.
        if (!isPlaceholder(version))
            model = version;
    }
    QString maker = vendor;
    if (isPlaceholder(model)) {
        // Name and vendor are replaced together, so a board's name is not paired with the system's
        // vendor.
        model = readText(dmi + QStringLiteral("board_name"));
        maker = readText(dmi + QStringLiteral("board_vendor"));
    }
    if (isPlaceholder(model))
        return {};
    // Don't name the maker twice: "Acme" with "ACME Book 5" gives "ACME Book 5", while "Acme" with
    // "Book 5" gives "Acme Book 5".
    if (isPlaceholder(maker) || model.startsWith(maker, Qt::CaseInsensitive))
        return model;
    return maker + QLatin1Char(' ') + model;
}

} // namespace

QString readMachineModel(const QString& root)
{
    for (const char* path : {"/proc/device-tree/model", "/sys/firmware/devicetree/base/model"}) {
        const QString model = readText(root + QLatin1String(path));
        if (!model.isEmpty())
            return model;
    }
    return dmiModel(root);
}
