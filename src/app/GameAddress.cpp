/*
 * Decides whether an address belongs to the platform. Only http and https are accepted, and then
 * the host must equal the web base's host, end in a dot followed by that host, or exactly match a
 * listed game host. The one-argument form and the clientwindow check both pass the deployment
 * values into the three-argument test.
 */
#include "app/GameAddress.h"

#include "app/Texts.h"

#include <QHostAddress>
#include <QUrl>

namespace GameAddress {
bool IsOnPlatform(const QUrl& url, const QString& webBase, const QStringList& gameHosts)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // QUrl gives hosts lower-cased and IDN-decoded, so equal hosts compare equal.
    const QString host = url.host();
    if (host.isEmpty())
        return false;
    const QString baseHost = QUrl(webBase).host();
    if (!baseHost.isEmpty()) {
        if (host == baseHost)
            return true;
        // An IP address has no subdomains: "x.127.0.0.1" is not the platform.
        const bool baseIsAddress = QHostAddress().setAddress(baseHost);
        // The leading dot matters: with base host "h.cn", "x.h.cn" passes but "xh.cn" does not.
        if (!baseIsAddress && host.endsWith(u'.' + baseHost))
            return true;
    }
    for (const QString& gameHost : gameHosts) {
        // Parsing the listed host the same way lower-cases it and drops any port, so it compares
        // like the address's host.
        if (!gameHost.isEmpty() && host == QUrl(QStringLiteral("http://") + gameHost).host())
            return true;
    }
    return false;
}

bool IsOnPlatform(const QUrl& url)
{
    return IsOnPlatform(url, Texts::WebBase(), Texts::GameHosts());
}

bool IsClientWindowAddress(const QString& url)
{
    return url.contains(QLatin1String("clientwindow")) && IsOnPlatform(QUrl(url));
}
} // namespace GameAddress
