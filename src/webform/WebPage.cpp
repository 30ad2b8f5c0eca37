/*
 * Makes each view's page on the shared profile, attaches renderer recovery and the
 * unreachable-server page to it, and lets navigationRequested receivers refuse any navigation
 * through a cancel flag.
 */
#include "webform/WebPage.h"

#include "webform/RendererRecovery.h"
#include "webform/UnreachablePage.h"
#include "webform/WebProfile.h"

WebPage::WebPage(const QLoggingCategory& category, QObject* parent)
    : QWebEnginePage(WebProfile::Instance(), parent)
{
    new RendererRecovery(this, category);
    m_pUnreachable = new UnreachablePage(this, category);
}

bool WebPage::IsShowingUnreachablePage() const
{
    return m_pUnreachable->IsShown();
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    bool cancel = false;
    // The flag starts false, so with no receiver, or none that sets it, every request is followed.
    Q_EMIT navigationRequested(url, type, isMainFrame, &cancel);
    return !cancel;
}
