#pragma once

#include "webform/CWebBrowserBase.h"

#include <QPointer>
#include <QString>

class CUpdateModule;
class CVelquinDlg;

// The last address the login page tried to open; every navigation request of
// the login form overwrites it.
extern QString g_strLoginNavUrl;

// The login page inside the login window.
class WebFormLogin : public CWebBrowserBase
{
    Q_OBJECT
public:
    explicit WebFormLogin(CVelquinDlg* host);

    QWidget* GetHostWindow() const override;
    void OnDocumentComplete(const QString& url) override;
    void OnBeforeNavigate(const QString& url, bool* cancel) override;

    CVelquinDlg* m_hHostWnd;
    bool m_bUpdateStarted = false;

    // Whether the update check of this login is under way.
    bool IsUpdateRunning() const;

Q_SIGNALS:
    // The page headed for the game address (see GameAddress). The login view
    // does not follow it: the address is for the game view to open, once.
    void gameAddressTaken(const QString& url);
    // The update check ended without handing over to a new program.
    void updateEnded();

private:
    QPointer<CUpdateModule> m_pUpdate;
};
