#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

// Points every test process at a throwaway home and config folder, so nothing a test
// stores can leak into the user's real settings or into another test binary, and runs
// widgets offscreen unless told otherwise. Call before the application object exists.
inline bool useTemporaryHome(const QTemporaryDir& home)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!home.isValid())
        return false;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());
    // Tests never reach the public release feed, nor does any Brimlo they start: the
    // feed's root is a loopback port nobody listens on.
    qputenv("BRIMLO_RELEASE_FEED_BASE_URL", "http://127.0.0.1:9");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    return true;
}
