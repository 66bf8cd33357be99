/*
 * Picks the Chinese or English setup guide inside the settings application's bundle from the first
 * preferred language. It also maps a path under the bundle's resource folder onto the installed
 * resource folder, and returns any other path as given.
 */
#include "platform/setupguide.h"

#include <QDir>
#include <QLocale>

#include "platform/stringtable.h"
#include "platform/workspace.h"

namespace platform {

bool prefersChineseGuide(const QStringList &languages)
{
    if (languages.isEmpty())
        return false;
    // Only the first language decides, so ["en", "zh-Hans"] gives the English guide; the substring
    // test also accepts longer tags such as "zh-Hans-CN".
    const QString tag = languages.first();
    if (tag.contains(QLatin1String("zh-Hans")) || tag.contains(QLatin1String("zh-Hant")))
        return true;
    // Region tags such as "zh_CN" or "zh-TW" reach here, and QLocale resolves the script the
    // region implies.
    const QLocale locale(tag);
    return locale.language() == QLocale::Chinese
        && (locale.script() == QLocale::SimplifiedHanScript
            || locale.script() == QLocale::TraditionalHanScript);
}

QString setupGuidePath(const QStringList &languages)
{
    return QLatin1String(kSettingInstallPath) + QLatin1String("/Contents/Resources/")
        + (prefersChineseGuide(languages) ? QLatin1String("MacOS_Setup_CN.pdf")
                                          : QLatin1String("MacOS_Setup_En.pdf"));
}

QString installedResourcePath(const QString &path)
{
    // The bundle's resource folder is where the install rules put resources/.
    const QString bundleResources
        = QLatin1String(kSettingInstallPath) + QStringLiteral("/Contents/Resources");
    // cleanPath drops dot segments and doubled slashes first, so ".../Resources/./guide.pdf"
    // becomes resourceFolder() + "/guide.pdf".
    const QString clean = QDir::cleanPath(path);
    if (clean == bundleResources)
        return resourceFolder();
    // The trailing '/' keeps a sibling folder whose name only starts with "Resources" from
    // matching.
    if (!clean.startsWith(bundleResources + QLatin1Char('/')))
        return path;
    return resourceFolder() + clean.mid(bundleResources.size());
}

} // namespace platform
