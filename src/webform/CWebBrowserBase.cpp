#include "webform/CWebBrowserBase.h"

#include "webform/WebPage.h"

#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

Q_LOGGING_CATEGORY(lcWebForm, "velquin.webform", QtWarningMsg)

CWebBrowserBase::CWebBrowserBase(QWidget* host) : m_pHost(host)
{
    m_pView = new QWebEngineView(host);
    m_pView->hide();
    m_pPage = new WebPage(lcWebForm(), m_pView);
    m_pView->setPage(m_pPage);
    // Main frame and sub-frames alike, as the forms expect; directly, so that
    // the form's answer reaches the page.
    connect(
        m_pPage, &WebPage::navigationRequested, this,
        [this](const QUrl& url, QWebEnginePage::NavigationType, bool, bool* cancel) {
            OnBeforeNavigate(url.toString(QUrl::FullyEncoded), cancel);
        },
        Qt::DirectConnection);
    // Queued: the engine reports a finished load before the details of its
    // failure, and a form must already know whether the page it shows is the
    // client's own page for an unreachable server.
    connect(
        m_pPage, &QWebEnginePage::loadFinished, this, [this](bool ok) { HandleLoadFinished(ok); },
        Qt::QueuedConnection);
}

CWebBrowserBase::~CWebBrowserBase()
{
    // No callback may reach a half-destroyed form.
    if (m_pPage) {
        disconnect(m_pPage, nullptr, this, nullptr);
        delete m_pPage.data();
    }
    delete m_pView.data();
}

bool CWebBrowserBase::ActivateInPlace()
{
    QWidget* host = GetHostWindow();
    if (!m_pView || !host)
        return false;
    if (m_rcBrowser.isEmpty())
        m_rcBrowser = host->rect();
    if (m_bInPlaceActive)
        return true;
    m_bInPlaceActive = true;
    if (m_pView->parentWidget() != host)
        m_pView->setParent(host);
    m_pView->setGeometry(m_rcBrowser);
    m_pView->show();
    return true;
}

bool CWebBrowserBase::NavigateTo(const QString& url)
{
    m_strUrl = url;
    const QUrl target(url);
    if (!m_pPage || !target.isValid())
        return false;
    m_pPage->load(target);
    return true;
}

bool CWebBrowserBase::SetBrowserRect(const QRect& rc)
{
    if (m_bInPlaceActive) {
        if (!m_pView)
            return false;
        if (rc.isEmpty()) {
            ParkOutOfSight();
        } else {
            m_pView->setGeometry(rc);
            m_pView->show();
        }
    }
    m_rcBrowser = rc;
    return true;
}

// Out of sight, not hidden: a hidden view draws nothing and would start
// drawing only once shown, which keeps the player waiting after the page has
// loaded. Just outside the host and at the size it will be shown at, the page
// is drawn while it loads and appears at once.
void CWebBrowserBase::ParkOutOfSight()
{
    const QWidget* host = GetHostWindow();
    const QSize size = m_rcPage.isEmpty() ? m_pView->size() : m_rcPage.size();
    const QPoint outside =
        host ? host->rect().bottomRight() + QPoint(1, 1) : QPoint(-size.width(), -size.height());
    m_pView->setGeometry(QRect(outside, size));
    m_pView->show();
}

bool CWebBrowserBase::IsPageInSight() const
{
    const QWidget* host = GetHostWindow();
    return m_pView && host && !m_pView->isHidden() && m_pView->geometry().intersects(host->rect());
}

QWebEngineView* CWebBrowserBase::GetWebBrowser() const
{
    return m_pView;
}

QWebEnginePage* CWebBrowserBase::GetScriptWindow() const
{
    return m_bHasDocument ? m_pPage.data() : nullptr;
}

QString CWebBrowserBase::GetCurrentUrl() const
{
    return m_strUrl;
}

bool CWebBrowserBase::IsShowingUnreachablePage() const
{
    return m_pPage && m_pPage->IsShowingUnreachablePage();
}

QWidget* CWebBrowserBase::GetHostWindow() const
{
    return m_pHost;
}

void CWebBrowserBase::OnDocumentComplete(const QString&) {}

void CWebBrowserBase::OnBeforeNavigate(const QString&, bool*) {}

void CWebBrowserBase::HandleLoadFinished(bool)
{
    // QtWebEngine reports finished loads per page, not per frame: a page with
    // frames gives one call once the page and all its frames have loaded.
    m_bHasDocument = true;
    const QString url = m_pPage->url().toString(QUrl::FullyEncoded);
    OnDocumentComplete(url);
    Q_EMIT documentComplete(url);
}
