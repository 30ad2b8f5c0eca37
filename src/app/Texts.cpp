/*
 * Maps the program's numeric text ids to strings and reads deployment values from environment
 * variables, falling back to build-time defaults. Addresses are rebuilt from WebBase or ApiBase on
 * each call, so a changed variable is seen on the next lookup. An unknown id gives an empty
 * string.
 */
#include "app/Texts.h"

#include "app/Words.h"

#include <QRegularExpression>

namespace Texts {
namespace {
// An empty variable counts as unset, so setting one to "" keeps the build default.
QString FromEnvOr(const char* name, const char* fallback)
{
    const QByteArray value = qgetenv(name);
    return QString::fromUtf8(value.isEmpty() ? QByteArray(fallback) : value);
}
} // namespace

QString WebBase()
{
    QString base = FromEnvOr("VELQUIN_WEB_BASE", VELQUIN_DEFAULT_WEB_BASE);
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QString ApiBase()
{
    QString base = FromEnvOr("VELQUIN_API_BASE", VELQUIN_DEFAULT_API_BASE);
    // Adds at most one slash; a base already ending in "/" is kept as it is.
    if (!base.endsWith(u'/'))
        base += u'/';
    return base;
}

QStringList GameHosts()
{
    // Set but empty clears the build's list.
    const QString list = qEnvironmentVariableIsSet("VELQUIN_GAME_HOSTS")
                             ? qEnvironmentVariable("VELQUIN_GAME_HOSTS")
                             : QString::fromUtf8(VELQUIN_DEFAULT_GAME_HOSTS);
    // Any run of commas, semicolons and whitespace separates hosts: "a, b;;c" gives a, b and c,
    // with no empty entries.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    return list.split(separators, Qt::SkipEmptyParts);
}

bool ExtrasEnabled()
{
    const QByteArray value = qgetenv("VELQUIN_EXTRAS");
    if (value.isEmpty())
        return VELQUIN_DEFAULT_EXTRAS != 0;
    // Any non-empty value other than "0" turns the extras on, "false" included.
    return value != "0";
}

QString Text(int id)
{
    switch (id) {
    case GameName:
        return QStringLiteral("Solvane");
    case ProductTitle:
        return QStringLiteral("Solvane极速登录器");
    case PayPage:
        return WebBase() + QStringLiteral("/link/pay?gid=sv");
    case OfficialSite:
        return WebBase() + QStringLiteral("/html/solvane/");
    case LoginPage:
        return WebBase() + QStringLiteral("/guest/c/sv/login.php");
    case OverlayText:
        return QStringLiteral("缓存清理中，") + QString::fromUtf16(Words::kPleaseWait);
    case UpdateCacheName:
        return QStringLiteral("/VELTtmp");
    case PlatformFolder:
        return QStringLiteral("/VELT/");
    case PlatformName:
    case ShortcutPrefix:
        return QStringLiteral("VELT");
    case ApiBaseUrl:
        return ApiBase();
    case VersionQuery:
        return QStringLiteral("clientversion2.php?g=sv&p=VELT&v=");
    case ServerListPage:
        return WebBase() + QStringLiteral("/guest/c/sv/serverlist.php");
    case SettingsPage:
        return QStringLiteral("qrc:/settings/index.html");
    case SettingsFileName:
        return QStringLiteral("res/systemset.ini");
    default:
        return QString();
    }
}
} // namespace Texts
