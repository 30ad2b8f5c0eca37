#include "webform/WebProfile.h"

#include "app/ClientSlot.h"
#include "app/DataFolder.h"
#include "app/Texts.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QPointer>
#include <QWebEngineProfile>

namespace WebProfile {
namespace {
const QString kAcceptLanguage = QStringLiteral("zh-CN,zh;q=0.9");
QPointer<QWebEngineProfile> s_profile;

// A named profile takes its first folder from the application's data location
// (<app data>/QtWebEngine/<name>) and keeps writing its preferences there even
// after another folder is set. So the profile is made while the application's
// data location is the data folder: then nothing lands outside it.
QWebEngineProfile* CreateInDataFolder()
{
    const QString applicationName = QCoreApplication::applicationName();
    const QString organizationName = QCoreApplication::organizationName();
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(Texts::Text(Texts::PlatformName));
    auto* profile = new QWebEngineProfile(ClientSlot::ProfileName(), qApp);
    QCoreApplication::setApplicationName(applicationName);
    QCoreApplication::setOrganizationName(organizationName);
    return profile;
}
} // namespace

QString CacheFolder()
{
    // The HTTP cache goes where backups skip it; cookies and local storage stay
    // in the data folder, so cleaning the cache never logs the player out.
    // Without a home for caches it stays below the data folder, never at "/".
    const QString caches = Paths::CacheFolder();
    if (caches.isEmpty())
        return GetDataFolder() + QStringLiteral("QtWebEngine/") + ClientSlot::ProfileName() +
               QStringLiteral("/cache");
    return caches + u'/' + ClientSlot::CacheName();
}

QWebEngineProfile* Instance()
{
    if (!s_profile) {
        // The engine takes its language (error texts, form controls,
        // navigator.language) from the default locale when it starts: the
        // client speaks Chinese, whatever the system's locale.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        QWebEngineProfile* profile = CreateInDataFolder();
        profile->setHttpAcceptLanguage(kAcceptLanguage);
        const QString storage = GetDataFolder() + QStringLiteral("QtWebEngine/") + ClientSlot::ProfileName();
        if (profile->persistentStoragePath() != storage)
            profile->setPersistentStoragePath(storage);
        profile->setCachePath(CacheFolder());
        profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        s_profile = profile;
    }
    return s_profile;
}

void Release()
{
    // Pages whose windows went with deleteLater() are still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete s_profile;
}
} // namespace WebProfile
