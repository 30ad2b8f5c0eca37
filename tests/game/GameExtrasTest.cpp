#include "DemoPlatform.h"
#include "GameTestSupport.h"
#include "TestEnvironment.h"
#include "WebTestHelpers.h"

#include "app/SettingsFile.h"
#include "game/CGameWnd.h"
#include "game/CMenuMoreSetDlg.h"
#include "login/CSelectServer.h"
#include "login/WebFormServer.h"
#include "settings/CSetting.h"
#include "settings/SettingValues.h"
#include "settings/WebFormSetting.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

using GameTestSupport::Button;
using GameTestSupport::Commands;
using GameTestSupport::LogCapture;
using GameTestSupport::MoreMenu;
using GameTestSupport::ShownWindows;
using GameTestSupport::View;
using WebTest::WaitFor;

namespace {
// The game page animates all the time: on a loaded machine the engine's work
// around it can take a while.
constexpr int kSlowTimeoutMs = 60000;
const QString kGamePath = QStringLiteral("/sv/game.php?mode=clientwindow&server=1&token=test");

// The settings and server windows show beside the game and are deleted when
// they finish. Once `open` has shown a window of type T, `act` runs on it every
// 50 ms until it is gone. False when none showed, or when it outstayed the
// deadline: then it is ended, so that a failure cannot spill into the next test.
template <class T> bool DriveUntilGone(const std::function<void()>& open, const std::function<void(T&)>& act)
{
    open();
    QPointer<T> window;
    if (!WaitFor([&] {
            const QList<T*> shown = ShownWindows<T>();
            window = shown.isEmpty() ? nullptr : shown.first();
            return !window.isNull();
        }))
        return false;
    const QDeadlineTimer deadline(kSlowTimeoutMs);
    while (window) {
        if (deadline.hasExpired()) {
            window->done(QDialog::Rejected);
            return false;
        }
        if (window->isVisible())
            act(*window);
        QTest::qWait(50);
    }
    return true;
}

// Clicks the page's element (by the page's own script) once the page shows.
void ClickOnceShown(CSelectServer& dlg, const char* id)
{
    if (dlg.WebForm() && dlg.WebForm()->IsPageInSight())
        dlg.WebForm()->GetWebBrowser()->page()->runJavaScript(
            QStringLiteral("(function (e) { if (e) e.click(); })(document.getElementById('%1'))")
                .arg(QLatin1String(id)));
}

// A real click on the element with this id while its window is still there.
// The page answers through the event loop, where a window that has finished
// is deleted: the view is looked at again only after that.
bool ClickWhileThere(const QPointer<QWebEngineView>& view, const QString& id)
{
    if (!view)
        return false;
    const QPoint centre = GameTestSupport::ElementCentre(view->page(), QStringLiteral("#") + id);
    QWidget* input = view ? view->focusProxy() : nullptr;
    if (!input || centre == QPoint(-1, -1))
        return false;
    QTest::mouseClick(input, Qt::LeftButton, {}, centre);
    return true;
}

// Clicks the element until the window closes: its click handler is bound a
// moment after the page shows. The window is deleted once it has finished.
void ClickUntilClosed(QDialog& dlg, QWebEngineView* view, const QString& id)
{
    const QPointer<QDialog> window(&dlg);
    const QPointer<QWebEngineView> page(view);
    const auto gone = [&] { return !window || !window->isVisible() || !page; };
    WaitFor(
        [&] {
            if (gone())
                return true;
            ClickWhileThere(page, id);
            return WaitFor(gone, 300);
        },
        kSlowTimeoutMs);
}

bool XdoKey(const QString& keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

// The game window as a deployment with the extras shows it.
class GameExtrasTest : public ::testing::Test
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

    void SetUp() override
    {
        qputenv("VELQUIN_EXTRAS", "1");
        qputenv("VELQUIN_WEB_BASE", s_platform->BaseUrl().toUtf8());
        // No sound server at all: saving the settings must not reach a real one.
        qputenv("PULSE_SERVER", "unix:/nonexistent/velquin/native");
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
        WriteSetting("Setting", "screentoggle", "F10");
        WriteSetting("Setting", "fullscreen", "F11");
        m_wnd = std::make_unique<CGameWnd>(s_platform->Url(kGamePath));
        m_wnd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_wnd.get()));
        ASSERT_TRUE(WaitFor([&] { return View(*m_wnd).url() == QUrl(s_platform->Url(kGamePath)); }));
    }
    void TearDown() override
    {
        m_wnd.reset();
        qunsetenv("VELQUIN_EXTRAS");
    }

    std::unique_ptr<CGameWnd> m_wnd;
    inline static DemoPlatform* s_platform = nullptr;
};

TEST_F(GameExtrasTest, ServerButtonAndSettingsRowAreThere)
{
    CGameWnd& wnd = *m_wnd;
    CTouchButton* server = Button(wnd, "btnServer");
    EXPECT_TRUE(server->isVisible());
    EXPECT_EQ(server->geometry(), QRect(wnd.width() - 435, 0, 58, 30));
    EXPECT_EQ(server->toolTip(), QStringLiteral("选择服务器"));

    CMenuMoreSetDlg& menu = MoreMenu(wnd);
    Button(wnd, "btnMore")->click();
    ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }));
    // The settings entry is the third row, the capture entry the fourth: 24
    // pixels each; the zoom's rows follow.
    EXPECT_EQ(menu.size(), QSize(82, 97 + CMenuMoreSetDlg::kZoomRowsHeight));
    EXPECT_TRUE(Button(menu, "btnSettings")->isVisible());
    EXPECT_TRUE(Button(menu, "btnCapture")->isVisible());
    EXPECT_EQ(Button(menu, "btnSettings")->geometry(), QRect(1, 49, 80, 24));
    EXPECT_EQ(Button(menu, "btnCapture")->geometry(), QRect(1, 73, 80, 24));
    Commands(wnd).CloseMoreMenu();

    wnd.EnterFullScreen();
    EXPECT_FALSE(server->isVisible());
    wnd.LeaveFullScreen();
    EXPECT_TRUE(server->isVisible());
}

TEST_F(GameExtrasTest, ServerButtonSwitchesTheGameToTheChosenServerOnly)
{
    CGameWnd& wnd = *m_wnd;
    CTouchButton* server = Button(wnd, "btnServer");
    const QUrl game = View(wnd).url();
    // Closed without a choice: the game stays. Asked again while it is open,
    // the one server window comes to the front instead of a second one.
    int windowsOnSecondClick = 0;
    EXPECT_TRUE(DriveUntilGone<CSelectServer>([&] { server->click(); },
                                              [&](CSelectServer& dlg) {
                                                  if (windowsOnSecondClick == 0) {
                                                      server->click();
                                                      windowsOnSecondClick =
                                                          int(wnd.findChildren<CSelectServer*>().size());
                                                  }
                                                  ClickOnceShown(dlg, "closebtn");
                                              }));
    EXPECT_EQ(windowsOnSecondClick, 1);
    QTest::qWait(300);
    EXPECT_EQ(View(wnd).url(), game);

    EXPECT_TRUE(DriveUntilGone<CSelectServer>([&] { server->click(); },
                                              [](CSelectServer& dlg) { ClickOnceShown(dlg, "pc2"); }));
    ASSERT_TRUE(
        WaitFor([&] { return View(wnd).url().query().contains(QStringLiteral("server=2&client=pc")); },
                kSlowTimeoutMs));
    EXPECT_TRUE(WaitFor([&] { return s_platform->CountRequests(QStringLiteral("server=2&client=pc")) > 0; },
                        kSlowTimeoutMs));
}

TEST_F(GameExtrasTest, ANewBossKeyWorksAtOnceAndOnlyItIsGrabbedAgain)
{
    CGameWnd& wnd = *m_wnd;
    ASSERT_TRUE(XdoKey(QStringLiteral("F10")));
    ASSERT_TRUE(WaitFor([&] { return !wnd.isVisible(); })) << "F10 hides the game at first";
    ASSERT_TRUE(XdoKey(QStringLiteral("F10")));
    ASSERT_TRUE(WaitFor([&] { return wnd.isVisible(); }));

    LogCapture grabs("velquin.hotkeys");
    CMenuMoreSetDlg& menu = MoreMenu(wnd);
    Button(wnd, "btnMore")->click();
    ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }));
    // Shown at once by the entry: the page cannot be ready before the spy.
    std::unique_ptr<QSignalSpy> ready;
    EXPECT_TRUE(DriveUntilGone<CSetting>(
        [&] {
            Button(menu, "btnSettings")->click();
            if (auto* dlg = wnd.findChild<CSetting*>())
                ready = std::make_unique<QSignalSpy>(dlg->WebForm(), &WebFormSetting::pageReady);
        },
        [&, done = false](CSetting& dlg) mutable {
            if (std::exchange(done, true) || !ready || (ready->isEmpty() && !ready->wait(kSlowTimeoutMs)))
                return;
            const QPointer<QWebEngineView> view = dlg.WebForm()->GetWebBrowser();
            ClickWhileThere(view, QStringLiteral("screentoggle"));
            WaitFor([] { return g_activeHotkeyField == HotkeyField::Screentoggle; });
            if (!view || !view->focusProxy())
                return;
            QTest::keyClick(view->focusProxy(), Qt::Key_F9, Qt::ControlModifier);
            ClickUntilClosed(dlg, view, QStringLiteral("formsave"));
        }));
    EXPECT_FALSE(menu.isVisible());

    EXPECT_EQ(ReadSetting("Setting", "screentoggle", ""), QStringLiteral("Ctrl+F9"));
    EXPECT_EQ(ReadSetting("Setting", "fullscreen", ""), QStringLiteral("F11"));
    EXPECT_FALSE(grabs.LinesContaining(QStringLiteral("hotkey 2 grabbed")).isEmpty())
        << "hotkey 2 grabbed again";
    EXPECT_TRUE(grabs.LinesContaining(QStringLiteral("hotkey 3 ")).isEmpty()) << "hotkey 3 left alone";

    ASSERT_TRUE(XdoKey(QStringLiteral("ctrl+F9")));
    ASSERT_TRUE(WaitFor([&] { return !wnd.isVisible(); })) << "the new boss key hides the game";
    ASSERT_TRUE(XdoKey(QStringLiteral("ctrl+F9")));
    ASSERT_TRUE(WaitFor([&] { return wnd.isVisible(); }));
}
} // namespace
