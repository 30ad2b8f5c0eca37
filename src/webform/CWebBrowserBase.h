#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QWebEnginePage;
class QWebEngineView;
class QWidget;
class WebPage;

Q_DECLARE_LOGGING_CATEGORY(lcWebForm)

// Host of one web page inside an ordinary window: the view is a child of the
// host window, created hidden, placed by ActivateInPlace and moved or taken out
// of sight by SetBrowserRect. The page's navigation requests and finished loads come back
// as virtual calls, which the forms built on this class override; what a form
// finds out it tells its window with signals.
class CWebBrowserBase : public QObject
{
    Q_OBJECT
public:
    explicit CWebBrowserBase(QWidget* host = nullptr);
    virtual ~CWebBrowserBase();

    CWebBrowserBase(const CWebBrowserBase&) = delete;
    CWebBrowserBase& operator=(const CWebBrowserBase&) = delete;

    // Places the view over m_rcBrowser (the host's client area when that is
    // empty) and shows it. False without a host window; true at once when
    // already active.
    bool ActivateInPlace();
    // Remembers the address in m_strUrl and starts loading it.
    bool NavigateTo(const QString& url);
    // An empty rectangle takes the page out of sight; any other shows it there
    // (host coordinates). Before activation only the rectangle is stored.
    bool SetBrowserRect(const QRect& rc);
    // Whether any of the page can be seen inside the host window.
    bool IsPageInSight() const;

    QWebEngineView* GetWebBrowser() const;
    // The page once it has finished loading a first document, null before.
    QWebEnginePage* GetScriptWindow() const;
    QString GetCurrentUrl() const;
    // Whether the page shows the client's own page for a server that cannot be
    // reached (it retries by itself) instead of the page asked for.
    bool IsShowingUnreachablePage() const;

    virtual QWidget* GetHostWindow() const;
    // Called when the page finished loading.
    virtual void OnDocumentComplete(const QString& url);
    // Called for every navigation request of the page and of its frames;
    // setting *cancel to true refuses the navigation.
    virtual void OnBeforeNavigate(const QString& url, bool* cancel);

Q_SIGNALS:
    // After OnDocumentComplete, for every finished load.
    void documentComplete(const QString& url);

public:
    QRect m_rcBrowser;
    bool m_bInPlaceActive = false;
    QRect m_rcPage;
    QString m_strUrl;

private:
    void ParkOutOfSight();
    void HandleLoadFinished(bool ok);

    QWidget* m_pHost = nullptr;
    QPointer<QWebEngineView> m_pView;
    QPointer<WebPage> m_pPage;
    bool m_bHasDocument = false;
};
