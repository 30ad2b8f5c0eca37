#pragma once

#include "ClientProcess.h"
#include "DemoPlatform.h"
#include "PrivateDesktop.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

// A player at a private desktop with the client: the fixture of the tests
// that run build/velquin as a process. A suite shares one X server, desktop
// and demo platform; each test starts the clients it needs. The tests only
// press keys and click through the X server, and only read what the player
// sees: windows, pixels, files, the exit code.
class PlayerSession : public ::testing::Test
{
public:
    static constexpr int kTimeoutMs = 15000;
    // The web engine's first start, more so in the sanitized build.
    static constexpr int kStartTimeoutMs = 90000;
    static inline const QString kTitle = QStringLiteral("Solvane极速登录器");
    // A player's second client: its number first, where a taskbar that cuts titles shows it.
    static inline const QString kSecondTitle = QStringLiteral("(2) Solvane极速登录器");
    static inline const QString kClientClass = QStringLiteral("velquin");
    static constexpr QSize kLoginSize{640, 414};
    // The demo platform's log line of a request for the game page.
    static inline const QString kGamePageRequest = QStringLiteral("GET /sv/game.php?mode=clientwindow");

    // The title strip's buttons, placed from the window's right edge.
    enum class TitleButton
    {
        Close,
        MaxRestore,
        Minimise,
        FullScreen,
        More,
        Recharge,
        Hide,
        Refresh,
    };

    // The exit question's buttons, left to right as Qt lays out Yes and No here.
    enum class Answer
    {
        Yes,
        No,
    };

protected:
    // For SetUpTestSuite/TearDownTestSuite of a suite.
    static void StartDesktop(PrivateDesktop::Kind kind);
    // As StartDesktop, for a desktop that this machine may lack: false with
    // `error` set when it did not come up.
    static bool TryStartDesktop(PrivateDesktop::Kind kind, QString* error);
    static void StopDesktop();
    // A demo platform started afresh with `arguments` in place of the suite's.
    static void RestartPlatform(const QStringList& arguments);

    void TearDown() override;

    static PrivateDesktop& Desktop() { return *s_desktop; }
    static DemoPlatform& Platform() { return *s_platform; }
    static DisplayView& View() { return s_desktop->View(); }
    ClientProcess& Client() { return *m_client; }

    // A client not started yet (ending one this test started before), whose
    // home a test may fill before StartClient().
    ClientProcess& PrepareClient();
    // Starts the prepared client, or a new one (ending one started before).
    void StartClient(const ClientProcess::Options& options = {});
    // Waits for the visible 640 x 414 login window; 0 on failure.
    xcb_window_t WaitForLoginWindow();
    // Clicks the login page's 登录 until the game page is asked for, then
    // waits for the game window over the work area with its title strip.
    void LogIn();
    // Only the clicks, until the game page is asked for; `login` is the login window.
    void ClickLogIn(xcb_window_t* login);
    // Whose game window: the started client's, or any program's of the
    // client's window class (a new version that a hand-over started).
    enum class Of
    {
        StartedClient,
        AnyClient,
    };
    // Waits for the game window over the work area with its title strip, and
    // for the login window `login` (0: any) to be gone from the screen.
    void WaitForGameWindow(xcb_window_t login, Of of = Of::StartedClient);
    void StartAndLogIn(const ClientProcess::Options& options = {});

    xcb_window_t GameWindow() const { return m_game; }
    QRect GameRect();
    bool GameViewable();
    QRect TitleButtonRect(TitleButton button);
    QPoint TitleButtonCentre(TitleButton button) { return TitleButtonRect(button).center(); }
    // A point inside the game page, away from the title strip.
    QPoint PagePoint();
    // The gold title strip is drawn at the top of the game window.
    bool StripShown();
    // A dark grey shade covers `area`, and where the screen shows beyond it, only there.
    bool ShadeShownOver(const QRect& area);

    // How far the centre of what the player sees of `window` (its frame too,
    // when the window manager draws one: _NET_FRAME_EXTENTS) lies from the
    // centre of `area`, in the worse direction.
    static double OffCentre(xcb_window_t window, const QRect& area);
    static std::string Where(xcb_window_t window);

    // The client's top-level windows (mapped or not), and those a player sees.
    QList<xcb_window_t> ClientWindows();
    QList<xcb_window_t> VisibleClientWindows();
    // The first visible client window besides the game window that `accept` takes.
    std::optional<xcb_window_t> FindVisibleWindow(const std::function<bool(xcb_window_t)>& accept);

    std::optional<xcb_window_t> TrayIcon() { return Desktop().TrayIcon(kClientClass); }

    // Polls `condition` until it holds or `timeoutMs` passes.
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs);
    // The client is still running after `ms` (and was all the time).
    bool StaysRunning(int ms = 1000);

    // Hidden: unmapped, with the client still running and its tray icon docked.
    void ExpectHiddenAndRunning(const char* after);
    // Viewable again at `where`, with its title strip.
    void ExpectShownAgain(const char* after, const QRect& where);
    // 隐藏 on the title strip, then a left click on the tray icon: the window
    // goes, the client stays, and the window comes back where it was.
    void HideByButtonThenShowFromTray();

    // The visible exit question "关闭提示" ("(2) 关闭提示" of a second client), 0
    // when none shows within the time-out.
    xcb_window_t WaitForExitQuestion();
    // Clicks Yes or No on it.
    void AnswerQuestion(xcb_window_t box, Answer answer);

    // Fills the web cache with many small files, so that cleaning it lasts.
    void FillCache(int files);

    // How the client ended or not, its windows, its tray icon and its last
    // output, for a failure message.
    std::string Describe();

private:
    std::unique_ptr<ClientProcess> m_client;
    bool m_clientStarted = false;
    xcb_window_t m_game = 0;
    inline static PrivateDesktop* s_desktop = nullptr;
    inline static DemoPlatform* s_platform = nullptr;
    int m_gameRequestsBefore = 0;
};

namespace Pixels {
// Mean colour of an image.
QColor Mean(const QImage& image);
// Mean absolute difference of two same-sized images, per channel (0..255).
double Difference(const QImage& a, const QImage& b);
// Mean luminance (0..255).
double Brightness(const QImage& image);
bool IsGold(const QColor& colour);
// The push buttons of a dialog picture: rectangles framed by a border line
// top and bottom, found from the bottom up, left to right.
QList<QRect> FindPushButtons(const QImage& dialog);
} // namespace Pixels
