#include "webform/WebProfile.h"

#include "app/DataFolder.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace WebProfile
{
QWebEngineProfile* Instance()
{
    static QWebEngineProfile* s_profile = [] {
        auto* profile = new QWebEngineProfile(QStringLiteral("velquin"), qApp);
        profile->setPersistentStoragePath(GetDataFolder() + QStringLiteral("web"));
        profile->setCachePath(GetDataFolder() + QStringLiteral("web/cache"));
        profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        // Pages get no access to local files from remote content.
        profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        return profile;
    }();
    return s_profile;
}
} // namespace WebProfile
