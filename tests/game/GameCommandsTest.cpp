/*
 * Runs the game window end to end against a demo platform server that is started once and shared
 * by every test. Each test opens a CGameWnd on the demo game page and drives it by Qt test events,
 * by real X input sent through DesktopInput, or by the window's OnCommand ids. It then checks the
 * window, its drop-down, hotkeys, tray, cache-cleaning overlay and the update log. Both hotkey
 * texts are written as "0" before every test, so a test that needs hotkeys writes its own. Request
 * counts accumulate across tests, so each check compares a count with the one taken before its
 * action.
 */
#include "DemoPlatform.h"
#include "DesktopInput.h"
#include "GameTestSupport.h"
#include "TestEnvironment.h"
#include "app/SettingsFile.h"
#include "app/UpdateLog.h"
#include "controls/SkinImages.h"
#include "game/CGameWnd.h"
#include "game/CMenbanDlg.h"
#include "game/CMenuMoreSetDlg.h"
#include "game/GameHotkeys.h"
#include "game/GameTray.h"
#include "update/CacheCleaner.h"
#include "webform/WebProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStringDecoder>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace GameTestSupport;

namespace {
// WaitForGame compares the view's URL with this path joined to the platform's base, so a redirect
// to any other address fails it.
const QString kGamePath = QStringLiteral("/sv/game.php?mode=clientwindow&server=1&token=test");

// The geometry a maximised window, or one that left full screen, is expected to take.
QRect WorkArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

void WriteHotkeys(const QString& toggle, const QString& full)
{
    // "0" is the text that grabs no key, as HotkeyRegistrationFollowsTheTexts checks.
    TestEnvironment::MakeResFolder();
    WriteSetting(QStringLiteral("Setting"), QStringLiteral("screentoggle"), toggle);
    WriteSetting(QStringLiteral("Setting"), QStringLiteral("fullscreen"), full);
}

QStringList UpdateLogLines()
{
    QFile file(UpdateLogPath());
    // A missing log gives an empty list, so a size assertion fails rather than the read.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The log is UTF-16 little-endian with CRLF line ends; the empty piece after the last CRLF is
    // dropped.
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    return QString(utf16(file.readAll())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Another X client that takes the keyboard focus away from the game window.
class OtherWindow
{
public:
    bool Start()
    {
        // The distinct instance name lets xdotool find this window by class name. --sync makes
        // each focus attempt wait until it takes effect, and the attempt is retried until the
        // window has appeared.
        m_process.start(QStringLiteral("xmessage"),
                        {QStringLiteral("-geometry"), QStringLiteral("+600+600"), QStringLiteral("-name"),
                         QStringLiteral("velquinother"), QStringLiteral("other client")});
        if (!m_process.waitForStarted())
            return false;
        return QTest::qWaitFor(
            [&] {
                return DesktopInput::Xdo({"search", "--classname", "velquinother", "windowfocus", "--sync"});
            },
            kPageTimeoutMs);
    }
    ~OtherWindow()
    {
        // Killing and waiting reaps the process, so no xmessage window outlives the test.
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

class GameCommandsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_platform = new DemoPlatform;
        ASSERT_TRUE(s_platform->Start());
    }
    static void TearDownTestSuite()
    {
        delete s_platform;
        s_platform = nullptr;
    }

    // Tests that need hotkeys write them again, either before Open or followed by
    // RegisterHotkeysFromSettings.
    void SetUp() override { WriteHotkeys(QStringLiteral("0"), QStringLiteral("0")); }

    void Open()
    {
        m_wnd = std::make_unique<CGameWnd>(s_platform->Url(kGamePath));
        m_wnd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_wnd.get()));
    }

    CGameWnd& Wnd() { return *m_wnd; }

    bool WaitForGame()
    {
        const QUrl game(s_platform->Url(kGamePath));
        // The URL alone can match while the page is still loading. __events being an object shows
        // that the demo game's script has run.
        return QTest::qWaitFor([&] { return View(Wnd()).url() == game; }, kPageTimeoutMs) &&
               WaitForScript(View(Wnd()).page(), QStringLiteral("typeof __events === 'object'"));
    }

    // The window has the X focus, so real key presses reach it.
    bool Activate()
    {
        // activateWindow is only a request; the wait confirms the window manager gave the window
        // focus.
        Wnd().activateWindow();
        return QTest::qWaitForWindowActive(&Wnd());
    }

    bool ClickOn(QWidget& widget, const QPoint& at)
    {
        // A real pointer move and click at the widget point's global position, so the event comes
        // through the X server.
        return DesktopInput::MoveTo(widget.mapToGlobal(at)) && DesktopInput::Xdo({"click", "1"});
    }

    // inline static needs no definition outside the class.
    inline static DemoPlatform* s_platform = nullptr;
    std::unique_ptr<CGameWnd> m_wnd;
};

TEST_F(GameCommandsTest, ExitQuestionNoKeepsTheClientAndLeavesFullScreen)
{
    Open();
    ProgramEndRecorder end;

    MessageBoxAnswer answer(QMessageBox::No);
    QTest::mouseClick(Button(Wnd(), "btnClose"), Qt::LeftButton);
    EXPECT_EQ(answer.Seen().text, QStringLiteral("是否退出Solvane极速登录器？"));
    EXPECT_TRUE(Wnd().isVisible());

    // The window manager's close (Alt+F4) in full screen: after No, full screen is left.
    Wnd().OnCommand(CGameWnd::FullScreenCommand);
    ASSERT_TRUE(Wnd().Placement().IsFullScreen());
    answer.Arm(QMessageBox::No);
    Wnd().close();
    EXPECT_EQ(answer.Seen().objectName, QStringLiteral("exitQuestion"));
    EXPECT_TRUE(Wnd().isVisible());
    EXPECT_FALSE(Wnd().Placement().IsFullScreen());
    EXPECT_EQ(Wnd().geometry(), WorkArea());

    // Enter is no default button, in the window or in the page.
    ASSERT_TRUE(Activate());
    QTest::keyClick(&Wnd(), Qt::Key_Return);
    // Return goes both as a Qt event to the window and as a real key through X to whatever holds
    // focus. The 200 ms gives any close time to happen, and no recorded end code shows that
    // nothing exited.
    ASSERT_TRUE(DesktopInput::Key(QStringLiteral("Return")));
    QTest::qWait(200);
    EXPECT_TRUE(Wnd().isVisible());
    EXPECT_TRUE(end.Codes().isEmpty());
}

TEST_F(GameCommandsTest, ExitQuestionYesRemovesTheTrayIconAndEndsWithZero)
{
    Open();
    GameTray& tray = Tray(Wnd());
    ASSERT_TRUE(tray.IsAdded());
    ProgramEndRecorder end;
    MessageBoxAnswer answer(QMessageBox::Yes);
    Wnd().OnCommand(GameTray::ExitCommand);
    EXPECT_TRUE(answer.Seen().seen);
    // Exactly one end, with code 0.
    EXPECT_EQ(end.Codes(), QList<int>{0});
    EXPECT_FALSE(tray.IsAdded());
    EXPECT_FALSE(tray.Icon()->isVisible());
}

// F5 reloads from a focus inside the page; the refresh button reloads by mouse.
TEST_F(GameCommandsTest, RefreshByF5FromInsideThePageAndByTheButton)
{
    Open();
    ASSERT_TRUE(WaitForGame());
    ASSERT_TRUE(Activate());
    QWidget* input = PageInputWidget(View(Wnd()));
    ASSERT_NE(input, nullptr);
    input->setFocus();
    // Focus moves asynchronously into the web view's widget, so it is polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasFocus(); }, kPageTimeoutMs));
    // As a drop-down that has just gone leaves it.
    Button(Wnd(), "btnMore")->m_bLatchedPressed = true;

    // Each reload must add exactly one page request to this count; a reload served without a
    // request would fail.
    const int before = s_platform->CountRequests(QStringLiteral("GET /sv/game.php"));
    // A mark that only the page before the reload carries.
    EvalJs(View(Wnd()).page(), QStringLiteral("window.__beforeReload = true"));
    // A real key through X, so it arrives at the focused page widget rather than at the window's
    // own handlers.
    ASSERT_TRUE(DesktopInput::Key(QStringLiteral("F5")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return s_platform->CountRequests(QStringLiteral("GET /sv/game.php")) == before + 1; },
        kPageTimeoutMs));
    EXPECT_FALSE(MoreButtonLatched(Wnd())) << "F5 closes the drop-down";

    // The reloaded page, not the old one while the new one is still on its way:
    // a second reload during the first would be folded into it.
    ASSERT_TRUE(WaitForScript(
        View(Wnd()).page(),
        QStringLiteral("typeof __beforeReload === 'undefined' && typeof __events === 'object'")));
    // The second reload must bring the count to before + 2.
    QTest::mouseClick(Button(Wnd(), "btnRefresh"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return s_platform->CountRequests(QStringLiteral("GET /sv/game.php")) == before + 2; },
        kPageTimeoutMs));
}

// The zoom's rows act on the game page and leave the drop-down open; the row
// above them says the zoom, their tips the keys.
TEST_F(GameCommandsTest, DropDownZoomRowsShowTheZoomAndTheKeys)
{
    Open();
    CMenuMoreSetDlg& menu = MoreMenu(Wnd());
    const CMyHtmlView& view = View(Wnd());
    const auto shown = [&] { return Part<QLabel>(menu, "zoomShown").text(); };
    // The label reads 100% before any zoom.
    EXPECT_EQ(shown(), QStringLiteral("缩放 100%"));
    Commands(Wnd()).OpenMoreMenu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));

    struct Row
    {
        const char* button;
        const char* key;
        double factor;
        const char* shown;
    };
    // The rows run in order, and each factor follows from the one before: 1.0 to 1.1, then 1.25,
    // back to 1.1, then 1.0. The zoom steps are therefore not equal increments.
    const Row rows[] = {
        {"btnZoomIn", "Ctrl+=", 1.1, "缩放 110%"},
        {"btnZoomIn", "Ctrl+=", 1.25, "缩放 125%"},
        {"btnZoomOut", "Ctrl+-", 1.1, "缩放 110%"},
        {"btnActualSize", "Ctrl+0", 1.0, "缩放 100%"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        CTouchButton* button = Button(menu, row.button);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->toolTip().contains(QLatin1String(row.key))) << button->toolTip().toStdString();
        button->click();
        // The zoom is applied asynchronously and compared within 1e-3.
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(view.zoomFactor() - row.factor) < 1e-3; }))
            << view.zoomFactor();
        EXPECT_EQ(shown(), QString::fromUtf8(row.shown));
        EXPECT_TRUE(menu.isVisible());
    }
    // The demo game fills its window: nothing to fit, it stays at 100 %.
    Button(menu, "btnFit")->click();
    EXPECT_EQ(shown(), QStringLiteral("适应 100%"));
    // Fit stays latched until another zoom row is used.
    EXPECT_TRUE(Button(menu, "btnFit")->m_bLatchedPressed);
    Button(menu, "btnZoomIn")->click();
    EXPECT_FALSE(Button(menu, "btnFit")->m_bLatchedPressed);
}

TEST_F(GameCommandsTest, DropDownOpensUnderTheMoreButtonAndHidesOnEachTrigger)
{
    Open();
    CMenuMoreSetDlg* menu = &MoreMenu(Wnd());
    CTouchButton* more = Button(Wnd(), "btnMore");
    EXPECT_FALSE(menu->isVisible());

    const QRect button(more->mapToGlobal(QPoint()), more->size());
    // The drop-down takes picture 239's 82x49 plus the zoom rows, and its top overlaps the
    // button's bottom by 3 pixels. For a button at x 500, 30 wide, center().x() is 514, giving a
    // left of 462.
    const QRect expected(button.center().x() + 1 - 53, button.y() + button.height() - 3, 82,
                         49 + CMenuMoreSetDlg::kZoomRowsHeight);
    auto open = [&] {
        QTest::mouseClick(more, Qt::LeftButton);
        return QTest::qWaitForWindowExposed(menu);
    };

    ASSERT_TRUE(open());
    EXPECT_EQ(menu->geometry(), expected);
    EXPECT_TRUE(MoreButtonLatched(Wnd()));
    EXPECT_TRUE(Button(*menu, "btnSite")->isVisible());
    EXPECT_TRUE(Button(*menu, "btnClean")->isVisible());
    EXPECT_FALSE(Button(*menu, "btnCapture")->isVisible());
    EXPECT_FALSE(Button(*menu, "btnSettings")->isVisible());
    EXPECT_EQ(Button(*menu, "btnSite")->geometry(), QRect(1, 0, 80, 26));
    EXPECT_EQ(Button(*menu, "btnClean")->geometry(), QRect(1, 26, 80, 24));
    // The pale wood background is painted.
    const QImage shown = menu->grab().toImage();
    // Pixel (0,10) of the painted menu must equal picture 239 at the same point.
    EXPECT_EQ(shown.pixelColor(0, 10), LoadPngImage(239).pixelColor(0, 10));

    // However the drop-down goes, the button comes up with it.
    for (const char* key : {"Escape", "ctrl", "alt"}) {
        if (!menu->isVisible()) {
            ASSERT_TRUE(open());
        }
        ASSERT_TRUE(DesktopInput::Key(QString::fromLatin1(key)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, kPageTimeoutMs)) << key;
        EXPECT_FALSE(MoreButtonLatched(Wnd())) << key;
        EXPECT_TRUE(Wnd().isVisible()) << key;
    }

    // A click elsewhere, here on the title strip's empty middle.
    ASSERT_TRUE(open());
    ASSERT_TRUE(ClickOn(Wnd(), QPoint(300, 12)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, kPageTimeoutMs));
    EXPECT_FALSE(MoreButtonLatched(Wnd()));

    // The window's own close.
    ASSERT_TRUE(open());
    // CloseMoreMenu hides at once, so no wait is needed.
    Commands(Wnd()).CloseMoreMenu();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(MoreButtonLatched(Wnd()));
}

// The recharge button and the drop-down's site entry open their addresses in
// the desktop's browser (here a stub that records them); when no browser can
// be started the failure goes to the update log.
TEST_F(GameCommandsTest, PayPageAndOfficialSiteOpenInTheDesktopBrowser)
{
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("opened"));
    const QString stub = bin.filePath(QStringLiteral("xdg-open"));
    // The stub appends each address it is asked to open to a record file. Prefixing PATH makes it
    // found first, and VELQUIN_WEB_BASE points the addresses at the platform.
    TestEnvironment::WriteFile(stub, QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(record).toUtf8());
    QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
    qputenv("VELQUIN_WEB_BASE", s_platform->BaseUrl().toUtf8());

    Open();
    ASSERT_TRUE(WaitForGame());
    QTest::mouseClick(Button(Wnd(), "btnRecharge"), Qt::LeftButton);
    const QString pay = s_platform->BaseUrl() + QStringLiteral("/link/pay?gid=sv");
    // The whole file must be exactly the pay address on one line, so one click opens it exactly
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return TestEnvironment::ReadFile(record) == pay.toUtf8() + "\n"; },
                                kPageTimeoutMs));
    EXPECT_EQ(View(Wnd()).url(), QUrl(s_platform->Url(kGamePath))) << "never inside the game view";

    CMenuMoreSetDlg& menu = MoreMenu(Wnd());
    QTest::mouseClick(Button(Wnd(), "btnMore"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::mouseClick(Button(menu, "btnSite"), Qt::LeftButton);
    const QString site = s_platform->BaseUrl() + QStringLiteral("/html/solvane/");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return TestEnvironment::ReadFile(record).endsWith(site.toUtf8() + "\n"); }, kPageTimeoutMs));
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(MoreButtonLatched(Wnd()));

    // The browser is gone: nothing opens, the log says why.
    QFile::remove(stub);
    TestEnvironment::MakeResFolder();
    // With the stub gone the test expects both opens to fail and to be logged.
    Commands(Wnd()).OpenPayPage();
    Commands(Wnd()).OpenOfficialSite();
    const QStringList lines = UpdateLogLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tTry OnBnClickedBtnCharge Exception")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("/link/pay?gid=sv")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\tTry OnBnClickedBtnOpenOfficeNet Exception")));
    // Restored so later tests see the real PATH and the default web base.
    qputenv("PATH", path);
    qunsetenv("VELQUIN_WEB_BASE");
}

// F10 hides and shows from anywhere, brings a minimised window back in its
// geometry; F11 works only while the client is active.
TEST_F(GameCommandsTest, GlobalHotkeysFromAnotherClient)
{
    // Written before Open, so the new window registers both keys.
    WriteHotkeys(QStringLiteral("F10"), QStringLiteral("F11"));
    Open();
    ASSERT_TRUE(Hotkeys(Wnd()).IsRegistered(GameHotkeys::ToggleKey));
    ASSERT_TRUE(Hotkeys(Wnd()).IsRegistered(GameHotkeys::FullScreenKey));
    OtherWindow other;
    ASSERT_TRUE(other.Start());
    // The game window must have lost activation before F11 is tried.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Wnd().isActiveWindow(); }, kPageTimeoutMs));

    ASSERT_TRUE(DesktopInput::Key(QStringLiteral("F11")));
    QTest::qWait(300);
    EXPECT_FALSE(Wnd().Placement().IsFullScreen()) << "F11 while another client is active does nothing";

    ASSERT_TRUE(DesktopInput::Key(QStringLiteral("F10")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Wnd().isVisible(); }, kPageTimeoutMs));
    ASSERT_TRUE(DesktopInput::Key(QStringLiteral("F10")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Wnd().isVisible(); }, kPageTimeoutMs));

    // Minimised by the title button, restored geometry: F10 brings it back restored, in front.
    Wnd().OnCommand(CGameWnd::RestoreCommand);
    const QRect restored = Wnd().geometry();
    Wnd().OnCommand(CGameWnd::MinimizeCommand);
    ASSERT_TRUE(Wnd().Placement().IsMinimized());
    ASSERT_TRUE(DesktopInput::Key(QStringLiteral("F10")));
    // Both the window's own placement record and Qt's window state must leave minimised.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Wnd().Placement().IsMinimized() && !Wnd().isMinimized(); },
                                kPageTimeoutMs));
    EXPECT_TRUE(Wnd().isVisible());
    EXPECT_EQ(Wnd().geometry(), restored);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Wnd()));

    // ... and maximised when it was maximised.
    Wnd().OnCommand(CGameWnd::MaximizeCommand);
    Wnd().OnCommand(CGameWnd::MinimizeCommand);
    ASSERT_TRUE(DesktopInput::Key(QStringLiteral("F10")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Wnd().Placement().IsMinimized(); }, kPageTimeoutMs));
    // Maximised before minimising, so it comes back filling the work area.
    EXPECT_EQ(Wnd().geometry(), WorkArea());

    // Active now: F11 switches full screen both ways.
    ASSERT_TRUE(Activate());
    ASSERT_TRUE(DesktopInput::Key(QStringLiteral("F11")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Wnd().Placement().IsFullScreen(); }, kPageTimeoutMs));
    ASSERT_TRUE(DesktopInput::Key(QStringLiteral("F11")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Wnd().Placement().IsFullScreen(); }, kPageTimeoutMs));
}

// Texts that name no usable key grab nothing, and a change of one text
// grabs only that hotkey again.
TEST_F(GameCommandsTest, HotkeyRegistrationFollowsTheTexts)
{
    const struct
    {
        const char* text;
        bool grabbed;
    } cases[] = {{"0", false}, {"", false}, {"Ctrl+Nothing", false}, {"Ctrl+", false}, {"Shift+F9", true}};
    for (const auto& c : cases) {
        WriteHotkeys(QString::fromUtf8(c.text), QStringLiteral("0"));
        GameHotkeys hotkeys;
        hotkeys.RegisterHotkeysFromSettings();
        EXPECT_EQ(hotkeys.IsRegistered(GameHotkeys::ToggleKey), c.grabbed) << '"' << c.text << '"';
    }
    TestEnvironment::MakeResFolder();
    // The settings file is removed altogether, not only emptied.
    QFile::remove(SettingsFilePath());
    {
        GameHotkeys hotkeys;
        hotkeys.RegisterHotkeysFromSettings();
        EXPECT_FALSE(hotkeys.IsRegistered(GameHotkeys::ToggleKey)) << "a missing key grabs nothing";
    }

    WriteHotkeys(QStringLiteral("F10"), QStringLiteral("F11"));
    GameHotkeys hotkeys;
    hotkeys.RegisterHotkeysFromSettings();
    ASSERT_TRUE(hotkeys.IsRegistered(GameHotkeys::ToggleKey));
    hotkeys.TakeHotkeySnapshot();
    EXPECT_EQ(hotkeys.m_strHotkeyToggle, QStringLiteral("F10"));
    // The screenshot key was never written, yet the snapshot holds "0" for it.
    EXPECT_EQ(hotkeys.m_strHotkeyShot, QStringLiteral("0"));

    LogCapture log("velquin.hotkeys");
    WriteSetting(QStringLiteral("Setting"), QStringLiteral("fullscreen"), QStringLiteral("Ctrl+F11"));
    hotkeys.RegisterHotkeysFromSettings();
    // Changing only the full-screen text must log nothing for hotkey 2, and release and grab
    // hotkey 3 exactly once each. The trailing space keeps "hotkey 2 " from matching longer
    // numbers.
    EXPECT_TRUE(log.LinesContaining(QStringLiteral("hotkey 2 ")).isEmpty())
        << log.Lines().join('\n').toStdString();
    EXPECT_EQ(log.LinesContaining(QStringLiteral("hotkey 3 released")).size(), 1);
    EXPECT_EQ(log.LinesContaining(QStringLiteral("hotkey 3 grabbed")).size(), 1);
    EXPECT_TRUE(hotkeys.IsRegistered(GameHotkeys::ToggleKey));
    EXPECT_TRUE(hotkeys.IsRegistered(GameHotkeys::FullScreenKey));
}

// No tray and no hide/show key: hiding would lose the window, so it minimises.
TEST_F(GameCommandsTest, HideWithoutTrayOrHotkeyMinimises)
{
    // Asserted first, because a tray would change what hiding does.
    ASSERT_FALSE(GameTray::IsTrayAvailable()) << "this test needs a desktop without a tray";
    Open();
    ASSERT_FALSE(Hotkeys(Wnd()).IsRegistered(GameHotkeys::ToggleKey));
    QTest::mouseClick(Button(Wnd(), "btnHide"), Qt::LeftButton);
    EXPECT_TRUE(Wnd().isVisible());
    EXPECT_TRUE(Wnd().isMinimized());
    EXPECT_TRUE(Wnd().Placement().IsMinimized());

    // With the key, hiding hides.
    WriteHotkeys(QStringLiteral("F10"), QStringLiteral("0"));
    // The window re-reads the settings, so F10 is now its hide/show key.
    Commands(Wnd()).RegisterHotkeysFromSettings();
    Wnd().OnCommand(CGameWnd::MaximizeCommand);
    QTest::mouseClick(Button(Wnd(), "btnHide"), Qt::LeftButton);
    EXPECT_FALSE(Wnd().isVisible());
    // ToggleCommand shows the hidden window again.
    Wnd().OnCommand(GameTray::ToggleCommand);
    EXPECT_TRUE(Wnd().isVisible());
}

TEST(CMenbanDlgTest, FramesStepAndContinueBetweenRuns)
{
    CMenbanDlg overlay;
    overlay.setGeometry(100, 80, 640, 480);
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    EXPECT_NEAR(overlay.windowOpacity(), 229 / 255.0, 0.01);
    // Frame 23x23, centred and raised 40 pixels: for 640x480 it is at (308, 188).
    EXPECT_EQ(overlay.FrameRect(overlay.size()), QRect((640 - 23) / 2, (480 - 23) / 2 - 40, 23, 23));

    const QImage* frames[] = {&overlay.m_imgFrame1, &overlay.m_imgFrame2, &overlay.m_imgFrame3,
                              &overlay.m_imgFrame4};
    QList<const QImage*> seen;
    QTimer watch;
    // Samples the current frame every 20 ms and records each change. Six changes are needed to see
    // a full cycle and its wrap back to frame 1.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (seen.isEmpty() || seen.last() != overlay.m_pCurFrame)
            seen << overlay.m_pCurFrame;
    });
    watch.start(20);
    overlay.StartAnimation();
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 6; }, kPageTimeoutMs));
    overlay.StopAnimation();
    ASSERT_GE(seen.size(), 6);
    // Starts at the first frame and cycles 1, 2, 3, 4, 1, ...
    const int first = seen[0] == frames[0] ? 0 : 1;
    for (int i = first; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], frames[(i - first) % 4]) << i;

    // A second run goes on from where the first stopped.
    const QImage* last = overlay.m_pCurFrame;
    const int lastIndex = int(std::find(std::begin(frames), std::end(frames), last) - std::begin(frames));
    seen.clear();
    overlay.StartAnimation();
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 2; }, kPageTimeoutMs));
    overlay.StopAnimation();
    ASSERT_GE(seen.size(), 2);
    // seen[0] is still the frame the first run stopped on, so seen[1] is the first new step.
    EXPECT_EQ(seen[1], frames[(lastIndex + 1) % 4]);

    // Dark grey all over, the frame above the middle and the text in its box.
    overlay.m_pCurFrame = &overlay.m_imgFrame1;
    const QImage shown = overlay.grab().toImage();
    const QColor corner = shown.pixelColor(5, 5);
    EXPECT_LE(corner.red(), 30);
    EXPECT_EQ(corner.red(), corner.blue());
    const QRect frame = overlay.FrameRect(overlay.size());
    // The frame region must be frame 1 drawn over the background grey, with nothing else painted
    // there.
    EXPECT_EQ(shown.copy(frame).convertToFormat(QImage::Format_RGB32), [&] {
        QImage expected(frame.size(), QImage::Format_RGB32);
        expected.fill(corner);
        QPainter(&expected).drawImage(0, 0, overlay.m_imgFrame1);
        return expected;
    }());
    int textPixels = 0;
    // The text box is 200x31 centred, at (220, 224) for 640x480. Every bright pixel outside the
    // frame must fall in it, and more than 50 such pixels show the text was drawn.
    const QRect box((640 - 200) / 2, (480 - 31) / 2, 200, 31);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixelColor(x, y).red() > 128 && !frame.contains(x, y)) {
                ++textPixels;
                EXPECT_TRUE(box.contains(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(textPixels, 50);
}

// A real run against the live profile: the overlay covers the window while it
// runs, the cache folder ends empty, the login cookie stays and the page
// reloads from the network.
TEST_F(GameCommandsTest, CacheCleaningKeepsTheCookieAndThePageWorking)
{
    Open();
    ASSERT_TRUE(WaitForGame());
    CMyHtmlView& view = View(Wnd());
    // max-age makes the cookie persistent, so it lives in the profile that the cleaning runs
    // against.
    EvalJs(view.page(), QStringLiteral("document.cookie = 'session=kept; max-age=3600; path=/'"));
    ASSERT_TRUE(WaitForScript(view.page(), QStringLiteral("document.cookie.indexOf('session=kept') >= 0")));
    const QString cache = WebProfile::CacheFolder();
    TestEnvironment::WriteFile(cache + QStringLiteral("/stale/entry"), "old");

    // The spy is made before the command, so a quick Finished is not missed.
    QSignalSpy finished(&Cleaner(Wnd()), &CacheCleaner::Finished);
    Wnd().OnCommand(GameTray::CleanCacheCommand);
    CMenbanDlg* overlay = &Overlay(Wnd());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->IsAnimating());
    EXPECT_EQ(overlay->geometry(), Wnd().geometry());
    ASSERT_TRUE(finished.wait(kPageTimeoutMs));
    // Lets events queued at Finished run, so the overlay's hiding is in place before it is
    // checked.
    QTest::qWait(0);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->IsAnimating());
    EXPECT_FALSE(QFileInfo::exists(cache + QStringLiteral("/stale")));

    const int before = s_platform->CountRequests(QStringLiteral("GET /sv/game.php"));
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    Wnd().OnCommand(CGameWnd::RefreshKeyCommand);
    // loadFinished must report success, and the count must rise by exactly one: the page came from
    // the network.
    ASSERT_TRUE(loaded.wait(kPageTimeoutMs)) << "the page reloads right after a run";
    EXPECT_TRUE(loaded.last().value(0).toBool());
    EXPECT_EQ(s_platform->CountRequests(QStringLiteral("GET /sv/game.php")), before + 1);
    EXPECT_TRUE(WaitForScript(view.page(), QStringLiteral("document.cookie.indexOf('session=kept') >= 0")));

    // From the drop-down as well; the overlay hides again at the end.
    CMenuMoreSetDlg& menu = MoreMenu(Wnd());
    QTest::mouseClick(Button(Wnd(), "btnMore"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::mouseClick(Button(menu, "btnClean"), Qt::LeftButton);
    // The clean entry closes the drop-down at once, before the run ends.
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(overlay->isVisible());
    ASSERT_TRUE(finished.wait(kPageTimeoutMs));
    QTest::qWait(0);
    EXPECT_FALSE(overlay->isVisible());
}
} // namespace
