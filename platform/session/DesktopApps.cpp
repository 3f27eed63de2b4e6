#include "platform/session/DesktopApps.h"

#include <QFileInfo>

// GLib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfoPtr = std::unique_ptr<GDesktopAppInfo, GObjectUnref>;

// The entry with this id in the XDG data folders, if it counts as installed here.
// GLib already drops Hidden entries (a user's way of deleting one) and entries whose
// TryExec program is missing. NoDisplay ones stay: settings panels such as GNOME's
// "About" page are registered that way and open fine. Entries meant only for another
// desktop (OnlyShowIn/NotShowIn) do not count, so each desktop gets its own tool.
AppInfoPtr lookUp(const QString& id)
{
    if (id.isEmpty())
        return nullptr;
    const QByteArray utf8 = id.toUtf8();
    AppInfoPtr info(g_desktop_app_info_new(utf8.constData()));
    if (!info || !g_desktop_app_info_get_show_in(info.get(), nullptr))
        return nullptr;
    return info;
}

QIcon iconOf(GAppInfo* info)
{
    GIcon* icon = g_app_info_get_icon(info); // owned by info
    if (!icon)
        return {};
    if (G_IS_FILE_ICON(icon)) {
        GFile* file = g_file_icon_get_file(G_FILE_ICON(icon));
        char* path = g_file_get_path(file);
        QIcon result;
        if (path && QFileInfo::exists(QString::fromUtf8(path)))
            result = QIcon(QString::fromUtf8(path));
        g_free(path);
        return result;
    }
    if (G_IS_THEMED_ICON(icon)) {
        // GLib adds fallback names ("org.gnome.Foo-symbolic", shorter prefixes); the
        // first one the theme has wins.
        for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); name && *name; ++name) {
            const QString themed = QString::fromUtf8(*name);
            if (QIcon::hasThemeIcon(themed))
                return QIcon::fromTheme(themed);
        }
    }
    return {};
}

} // namespace

std::optional<DesktopApp> findDesktopApp(const QStringList& ids)
{
    for (const QString& id : ids) {
        AppInfoPtr info = lookUp(id);
        if (!info)
            continue;
        GAppInfo* app = G_APP_INFO(info.get());
        return DesktopApp{id, QString::fromUtf8(g_app_info_get_name(app)), iconOf(app)};
    }
    return std::nullopt;
}

bool launchDesktopApp(const QString& id)
{
    AppInfoPtr info = lookUp(id);
    if (!info)
        return false;
    // GLib splits Exec into arguments itself and spawns the program directly (no
    // shell), detached, so nothing here waits for it or needs a GLib main loop.
    GError* error = nullptr;
    const bool started = g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, &error);
    if (error)
        g_error_free(error);
    return started;
}
