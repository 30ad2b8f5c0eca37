#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

class QWebEngineLoadingInfo;
class QWebEnginePage;

// When a page cannot be loaded for a network reason (server down, no route,
// name unknown, no network), shows a page of the client's own in place of the
// engine's: a Chinese message and a 重试 button. Meanwhile it checks every few
// seconds, and at once when the system reports the network back, whether the
// server answers, and then loads the address that failed again.
class UnreachablePage : public QObject
{
    Q_OBJECT
public:
    UnreachablePage(QWebEnginePage* page, const QLoggingCategory& category);

    // Whether the page shows this page (or is about to, for a load that just failed).
    bool IsShown() const { return m_failedUrl.isValid(); }
    QUrl FailedUrl() const { return m_failedUrl; }

    static constexpr int kRetryIntervalMs = 3000;
    static constexpr int kProbeTimeoutMs = 2500;

    // The page's HTML for a failed `url`.
    static QString Html(const QUrl& url);

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void Show(const QUrl& failedUrl);
    void Probe();
    void Retry();

    QWebEnginePage* m_pPage;
    const QLoggingCategory& m_category;
    QUrl m_failedUrl;
    QTimer m_retryTimer;
    QTcpSocket m_probe;
};
