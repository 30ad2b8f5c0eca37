#include "webform/CWebBrowserBase.h"

#include "webform/RendererRecovery.h"
#include "webform/WebProfile.h"

#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

Q_LOGGING_CATEGORY(lcWebForm, "velquin.webform")

// The page of a form: turns navigation requests into OnBeforeNavigate calls.
class WebHostPage : public QWebEnginePage
{
public:
    WebHostPage(CWebBrowserBase* owner, QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent), m_pOwner(owner)
    {
    }

    CWebBrowserBase* m_pOwner;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        // Main frame and sub-frames alike, as the forms expect.
        if (!m_pOwner)
            return true;
        bool cancel = false;
        m_pOwner->OnBeforeNavigate(url.toString(QUrl::FullyEncoded), &cancel);
        return !cancel;
    }
};

CWebBrowserBase::CWebBrowserBase(QWidget* host) : m_pHost(host)
{
    m_pView = new QWebEngineView(host);
    m_pView->hide();
    m_pPage = new WebHostPage(this, WebProfile::Instance(), m_pView);
    m_pView->setPage(m_pPage);
    QObject::connect(m_pPage, &QWebEnginePage::loadFinished, m_pPage,
                     [this](bool ok) { HandleLoadFinished(ok); });
    new RendererRecovery(m_pPage, lcWebForm());
}

CWebBrowserBase::~CWebBrowserBase()
{
    // No callback may reach a half-destroyed form.
    if (m_pPage) {
        m_pPage->m_pOwner = nullptr;
        QObject::disconnect(m_pPage, nullptr, m_pPage, nullptr);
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
            m_pView->hide();
        } else {
            m_pView->setGeometry(rc);
            m_pView->show();
        }
    }
    m_rcBrowser = rc;
    return true;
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
    OnDocumentComplete(m_pPage->url().toString(QUrl::FullyEncoded));
}
