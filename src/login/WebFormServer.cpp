#include "login/WebFormServer.h"

#include "app/GameAddress.h"
#include "webform/ScriptBridge.h"

#include <QUrl>
#include <QWebEngineView>

QString g_strServerNavUrl;

namespace {
const QLatin1String kGameCodeMark("play_gamecode");
const QLatin1String kClientPcMark("client=pc");

void OnCloseClick(void* context)
{
    Q_EMIT static_cast<WebFormServer*>(context)->closeClicked();
}
} // namespace

WebFormServer::WebFormServer(QWidget* host) : CWebBrowserBase(host)
{
    ScriptBridge::Attach(GetWebBrowser()->page());
}

bool WebFormServer::IsServerChoice(const QString& url)
{
    return (url.contains(kGameCodeMark) || url.contains(kClientPcMark)) &&
           GameAddress::IsOnPlatform(QUrl(url));
}

void WebFormServer::OnDocumentComplete(const QString&)
{
    SetBrowserRect(m_rcPage);
    BindCloseButton();
}

// Every load binds afresh: a reloaded page has a new "closebtn".
void WebFormServer::BindCloseButton()
{
    BindClickHandlers(GetScriptWindow(),
                      {{QStringLiteral("closebtn"), std::make_shared<JsFunction>(OnCloseClick, this)}});
}

void WebFormServer::OnBeforeNavigate(const QString& url, bool* cancel)
{
    // The game-code step is the game view's to take, never the server page's.
    if (url.contains(kGameCodeMark))
        *cancel = true;
    g_strServerNavUrl = url;
    if (IsServerChoice(url))
        Q_EMIT gameAddressTaken(url);
}
