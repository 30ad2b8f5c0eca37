#pragma once

#include "webform/CWebBrowserBase.h"

#include <QString>

class CVelquinDlg;

// The last address the login page tried to open; every navigation request of
// the login form overwrites it before the login window is told.
extern QString g_strLoginNavUrl;

// Command the login form sends its window after storing g_strLoginNavUrl.
inline constexpr int kNavigationNoticeCommand = 10001;

// The login page inside the login window.
class WebFormLogin : public CWebBrowserBase
{
public:
    explicit WebFormLogin(CVelquinDlg* host);

    QWidget* GetHostWindow() const override;
    void OnDocumentComplete(const QString& url) override;
    void OnBeforeNavigate(const QString& url, bool* cancel) override;

    CVelquinDlg* m_hHostWnd;
    bool m_bUpdateStarted = false;
};
