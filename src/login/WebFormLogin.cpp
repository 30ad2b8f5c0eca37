#include "login/WebFormLogin.h"

#include "app/GameAddress.h"
#include "login/CVelquinDlg.h"
#include "update/CUpdateModule.h"
#include "update/RunUpdateCheck.h"

QString g_strLoginNavUrl;

WebFormLogin::WebFormLogin(CVelquinDlg* host) : CWebBrowserBase(host), m_hHostWnd(host) {}

QWidget* WebFormLogin::GetHostWindow() const
{
    return m_hHostWnd;
}

void WebFormLogin::OnDocumentComplete(const QString&)
{
    // Once per login window, after the login page's first completed load
    // (not the client's own page for an unreachable platform).
    if (!m_bUpdateStarted && !IsShowingUnreachablePage()) {
        m_bUpdateStarted = true;
        m_pUpdate = RunUpdateCheck(m_hHostWnd);
        connect(m_pUpdate, &CUpdateModule::finished, this, &WebFormLogin::updateEnded);
    }
    SetBrowserRect(m_rcPage);
}

bool WebFormLogin::IsUpdateRunning() const
{
    return m_pUpdate && m_pUpdate->IsRunning();
}

void WebFormLogin::OnBeforeNavigate(const QString& url, bool* cancel)
{
    // The game-code step is handled by the client itself, never by the page.
    if (url.contains(QLatin1String("play_gamecode")))
        *cancel = true;
    if (!m_hHostWnd)
        return;
    g_strLoginNavUrl = url;
    if (!GameAddress::IsClientWindowAddress(url))
        return;
    // Many game addresses are good for one request only: the game view's.
    *cancel = true;
    Q_EMIT gameAddressTaken(url);
}
