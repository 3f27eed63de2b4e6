// The settings file as another program, a crash or a person may have left it: read
// as Brimlo reads it at start, every key, then written back and read again.

#include "panel/LabelSettings.h"
#include "platform/files/SettingsStore.h"
#include "platform/widgets/FrameAutosave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

QTemporaryDir* scratch = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // Every write is synced to disk; a tmpfs makes that cheap.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isDir()
                                 ? QStringLiteral("/dev/shm/brimlo-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/brimlo-fuzz-XXXXXX"));
    scratch = &dir;
    return scratch->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = scratch->filePath(QStringLiteral("brimlo.conf"));
    const QString copyPath = scratch->filePath(QStringLiteral("copy.conf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    QFile::remove(copyPath);

    LabelSettings settings;
    {
        const SettingsStore defaults(path);
        settings = LabelSettings::load(defaults);
        defaults.integer(QStringLiteral("brimlo.intervalMs"));
        defaults.boolean(QStringLiteral("brimlo.onboardingDone"));
        for (const char* name : {"BrimloMain", "BrimloSettings"}) {
            if (const auto text = defaults.text(FrameAutosave::key(QLatin1String(name)))) {
                if (const auto frame = FrameAutosave::decode(*text))
                    FrameAutosave::ontoScreens(*frame, {QRect(0, 0, 1920, 1080)});
            }
        }
    }
    // What was read, once saved, reads back the same.
    {
        SettingsStore copy(copyPath);
        settings.save(copy);
    }
    const SettingsStore copy(copyPath);
    if (!(LabelSettings::load(copy) == settings))
        std::abort();
    return 0;
}
