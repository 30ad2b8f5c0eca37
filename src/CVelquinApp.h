#pragma once

#include <QObject>
#include <QString>

#include <memory>

class CGameWnd;
class CVelquinDlg;

// The program: picks the start-up mode from the command line and either hands
// an update over or runs the client. The client's one main loop is the
// application's; the login window shows first, and the game window takes its
// place once the login window has taken the game address. The client ends when
// ProgramEnd is asked to, and only then.
class CVelquinApp : public QObject
{
    Q_OBJECT
public:
    static int Main(int argc, char* argv[]);

private:
    static int RunClient(int argc, char* argv[]);

    CVelquinApp();
    ~CVelquinApp() override;

    void ShowLogin();
    void StartGame(const QString& gameUrl);

    std::unique_ptr<CVelquinDlg> m_pLogin;
    std::unique_ptr<CGameWnd> m_pGameWnd;
};
