#pragma once

#include "webform/CWebBrowserBase.h"

#include <QString>

// The last address the server list page tried to open; every navigation
// request of the server form overwrites it. Kept apart from the login's.
extern QString g_strServerNavUrl;

// The platform's server list page inside the server selection window.
class WebFormServer : public CWebBrowserBase
{
    Q_OBJECT
public:
    explicit WebFormServer(QWidget* host);

    void OnDocumentComplete(const QString& url) override;
    void OnBeforeNavigate(const QString& url, bool* cancel) override;

    // Whether a navigation of the server list page to `url` picks a server: a
    // game-code or "client=pc" address on the platform's hosts (GameAddress).
    static bool IsServerChoice(const QString& url);

Q_SIGNALS:
    // The page's "closebtn" was clicked: leave without another server.
    void closeClicked();
    // The page headed for the game address of the chosen server.
    void gameAddressTaken(const QString& url);

private:
    void BindCloseButton();
};
