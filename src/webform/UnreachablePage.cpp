#include "webform/UnreachablePage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInformation>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace {
// Chromium's net error codes that the engine files under its internal domain
// but that are about the network: ERR_TIMED_OUT and ERR_NETWORK_CHANGED.
constexpr int kErrTimedOut = -7;
constexpr int kErrNetworkChanged = -21;

bool IsNetworkFailure(const QWebEngineLoadingInfo& info)
{
    // Only a web server can be waited for; other schemes have nothing to probe.
    const QString scheme = info.url().scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::DnsErrorDomain:
        return true;
    case QWebEngineLoadingInfo::InternalErrorDomain:
        return info.errorCode() == kErrTimedOut || info.errorCode() == kErrNetworkChanged;
    default:
        return false;
    }
}

bool IsOwnPage(const QUrl& url)
{
    return url.scheme() == QLatin1String("data");
}

// The system's word that the network is back, where it gives one
// (NetworkManager); without it the timer alone retries.
QNetworkInformation* NetworkInformation()
{
    static QNetworkInformation* s_information = [] {
        return QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)
                   ? QNetworkInformation::instance()
                   : nullptr;
    }();
    return s_information;
}

const char kPage[] = R"HTML(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>无法连接</title>
<style>
html, body { margin: 0; height: 100%; overflow: hidden; }
body { display: flex; flex-direction: column; align-items: center; justify-content: center;
       background: radial-gradient(circle at 50% 40%, #3a2616, #150d08); color: #fccc77;
       font: 14px "Microsoft YaHei", "Noto Sans CJK SC", "WenQuanYi Micro Hei", sans-serif;
       text-align: center; user-select: none; }
h1 { font-size: 18px; margin: 0 0 10px; }
p { margin: 2px 0; color: #d8c39c; }
button { margin-top: 20px; padding: 6px 30px; font: inherit; color: #2b1806; cursor: pointer;
         background: linear-gradient(#ffd36e, #ef9a3c); border: 1px solid #a8641c; border-radius: 4px; }
button:hover { background: linear-gradient(#ffe08e, #f5aa50); }
</style></head>
<body><h1>无法连接到服务器</h1><p>请检查网络连接，稍后将自动重试。</p>
<button id="retry" type="button">重试</button>
<script>document.getElementById('retry').onclick = function () { location.href = %1[0]; };</script>
</body></html>)HTML";
} // namespace

UnreachablePage::UnreachablePage(QWebEnginePage* page, const QLoggingCategory& category)
    : QObject(page), m_pPage(page), m_category(category)
{
    // The engine's own page is English and has no way back; this one replaces it.
    page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(page, &QWebEnginePage::loadingChanged, this, &UnreachablePage::OnLoadingChanged);

    m_retryTimer.setInterval(kRetryIntervalMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &UnreachablePage::Probe);
    connect(&m_probe, &QTcpSocket::connected, this, [this] {
        m_probe.abort();
        Retry();
    });
    connect(&m_probe, &QTcpSocket::errorOccurred, this, [this] { m_probe.abort(); });
    if (QNetworkInformation* information = NetworkInformation()) {
        connect(information, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    if (reachability == QNetworkInformation::Reachability::Online && IsShown())
                        Probe();
                });
    }
}

QString UnreachablePage::Html(const QUrl& url)
{
    // The address goes into the script as JSON, with "<" escaped so that it
    // cannot end the script element.
    QString address = QString::fromUtf8(
        QJsonDocument(QJsonArray{url.toString(QUrl::FullyEncoded)}).toJson(QJsonDocument::Compact));
    address.replace(u'<', QLatin1String("\\u003c"));
    return QString::fromUtf8(kPage).arg(address);
}

void UnreachablePage::OnLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (IsOwnPage(info.url()))
        return;
    const bool failed = info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
    const bool networkFailure = failed && IsNetworkFailure(info);
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus || (failed && !networkFailure)) {
        // The load ended for another reason than the network: nothing is left to retry.
        if (IsShown()) {
            qCInfo(m_category) << "reached again:" << info.url().toDisplayString();
            m_failedUrl.clear();
            m_retryTimer.stop();
            m_probe.abort();
        }
        return;
    }
    if (!networkFailure)
        return;
    qCWarning(m_category) << "cannot load" << info.url().toDisplayString() << "-" << info.errorString()
                          << info.errorCode() << "- retrying every" << kRetryIntervalMs / 1000 << "s";
    // Known as shown at once, so that the failed load's own finish notice finds
    // it so; the page itself is set outside the engine's notice.
    m_failedUrl = info.url();
    QTimer::singleShot(0, this, [this, url = m_failedUrl] { Show(url); });
}

void UnreachablePage::Show(const QUrl& failedUrl)
{
    // Another load may have ended meanwhile.
    if (m_failedUrl != failedUrl)
        return;
    m_pPage->setHtml(Html(failedUrl));
    m_retryTimer.start();
}

void UnreachablePage::Probe()
{
    // Only a connection is tried, no request: a game address may be good for one request only.
    if (!IsShown() || m_probe.state() != QAbstractSocket::UnconnectedState)
        return;
    const int defaultPort = m_failedUrl.scheme() == QLatin1String("https") ? 443 : 80;
    m_probe.connectToHost(m_failedUrl.host(), quint16(m_failedUrl.port(defaultPort)));
    QTimer::singleShot(kProbeTimeoutMs, &m_probe, [this] {
        if (m_probe.state() != QAbstractSocket::ConnectedState)
            m_probe.abort();
    });
}

void UnreachablePage::Retry()
{
    if (!IsShown())
        return;
    m_retryTimer.stop();
    m_pPage->load(m_failedUrl);
}
