/*
 * Loads a PNG by name; an empty bundle path would otherwise lead to /Contents at the root of the
 * filesystem.
 */
#include "platform/widgets/BundleImage.h"

#include "platform/process/BundleInfo.h"

QImage bundleImage(const QString& name, const QString& bundlePath)
{
    const QString bundle = bundlePath.isEmpty() ? applicationBundlePath() : bundlePath;
    if (bundle.isEmpty() || name.isEmpty())
        return {};
    return QImage(bundle + QStringLiteral("/Contents/Resources/") + name + QStringLiteral(".png"));
}
