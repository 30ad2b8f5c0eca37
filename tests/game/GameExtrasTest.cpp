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

using GameTestSupport::LogCapture;
using WebTest::ClickElement;
using WebTest::RunScript;
using WebTest::WaitFor;

namespace {
// The game page animates all the time: on a loaded machine the engine's work
// around it can take a while.
constexpr int kSlowTimeoutMs = 60000;
const QString kGamePath = QStringLiteral("/sv/game.php?mode=clientwindow&server=1&token=test");

// Runs `steps` inside the next modal window of type T, once it shows. A
// window the steps leave open is ended, so that a failure cannot hang the test.
template <class T> void InNextModal(std::function<void(T&)> steps)
{
    QTimer::singleShot(0, [steps] {
        QPointer<T> window;
        if (!WaitFor([&] { return (window = qobject_cast<T*>(QApplication::activeModalWidget())); }))
            return;
        steps(*window);
        if (window && !WaitFor([&] { return !window || !window->isVisible(); }, kSlowTimeoutMs)) {
            ADD_FAILURE() << "the window stayed open";
            window->done(QDialog::Rejected);
        }
    });
}

// From the event loop, every 50 ms: once the next modal window of type T
// shows, `act` runs on it at every tick until it closes. Waiting from the
// window's own loop lets the web engine get on with its work meanwhile.
template <class T> void WhileModal(std::function<void(T&)> act)
{
    auto* timer = new QTimer;
    auto window = std::make_shared<QPointer<T>>();
    auto started = std::make_shared<bool>(false);
    const QDeadlineTimer deadline(kSlowTimeoutMs);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        if (!*started) {
            *window = qobject_cast<T*>(QApplication::activeModalWidget());
            *started = !window->isNull();
        }
        const bool open = *window && (*window)->isVisible();
        if (*started && !open) {
            timer->deleteLater();
            return;
        }
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "the window stayed open";
            if (open)
                (*window)->done(QDialog::Rejected);
            timer->deleteLater();
            return;
        }
        if (open)
            act(**window);
    });
    timer->start(50);
}

// Clicks the page's element (by the page's own script) once the page shows.
void ClickOnceShown(CSelectServer& dlg, const char* id)
{
    if (dlg.WebForm() && dlg.WebForm()->IsPageInSight())
        dlg.WebForm()->GetWebBrowser()->page()->runJavaScript(
            QStringLiteral("(function (e) { if (e) e.click(); })(document.getElementById('%1'))")
                .arg(QLatin1String(id)));
}

// Clicks the element until the window closes: its click handler is bound a
// moment after the page shows.
void ClickUntilClosed(QDialog& dlg, QWebEngineView* view, const QString& id)
{
    const QPointer<QWebEngineView> page(view);
    WaitFor(
        [&] {
            if (!dlg.isVisible() || !page)
                return true;
            ClickElement(page, id);
            return WaitFor([&] { return !dlg.isVisible(); }, 300);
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
        m_wnd = std::make_unique<CGameWnd>([] { return s_platform->Url(kGamePath); });
        m_wnd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_wnd.get()));
        ASSERT_TRUE(WaitFor([&] { return m_wnd->m_view.url() == QUrl(s_platform->Url(kGamePath)); }));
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
    EXPECT_TRUE(wnd.m_btnServer.isVisible());
    EXPECT_EQ(wnd.m_btnServer.geometry(), QRect(wnd.width() - 435, 0, 58, 30));
    EXPECT_EQ(wnd.m_btnServer.toolTip(), QStringLiteral("选择服务器"));

    wnd.m_btnMore.click();
    ASSERT_TRUE(WaitFor([&] { return wnd.m_pMoreMenu->isVisible(); }));
    // The settings entry is the third row, the capture entry the fourth: 24 pixels each.
    EXPECT_EQ(wnd.m_pMoreMenu->size(), QSize(82, 97));
    EXPECT_TRUE(wnd.m_pMoreMenu->m_btnSettings.isVisible());
    EXPECT_EQ(wnd.m_pMoreMenu->m_btnSettings.geometry(), QRect(1, 49, 80, 24));
    EXPECT_EQ(wnd.m_pMoreMenu->m_btnCapture.geometry(), QRect(1, 73, 80, 24));
    wnd.CloseMoreMenu();

    wnd.EnterFullScreen();
    EXPECT_FALSE(wnd.m_btnServer.isVisible());
    wnd.LeaveFullScreen();
    EXPECT_TRUE(wnd.m_btnServer.isVisible());
}

TEST_F(GameExtrasTest, ServerButtonSwitchesTheGameToTheChosenServerOnly)
{
    CGameWnd& wnd = *m_wnd;
    const QUrl game = wnd.m_view.url();
    // Closed without a choice: the game stays.
    WhileModal<CSelectServer>([](CSelectServer& dlg) { ClickOnceShown(dlg, "closebtn"); });
    wnd.m_btnServer.click();
    QTest::qWait(300);
    EXPECT_EQ(wnd.m_view.url(), game);

    WhileModal<CSelectServer>([](CSelectServer& dlg) { ClickOnceShown(dlg, "pc2"); });
    wnd.m_btnServer.click();
    ASSERT_TRUE(
        WaitFor([&] { return wnd.m_view.url().query().contains(QStringLiteral("server=2&client=pc")); },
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
    InNextModal<CSetting>([](CSetting& dlg) {
        QSignalSpy ready(dlg.WebForm(), &WebFormSetting::pageReady);
        if (!ready.wait(kSlowTimeoutMs))
            return;
        QWebEngineView* view = dlg.WebForm()->GetWebBrowser();
        ClickElement(view, "screentoggle");
        WaitFor([] { return g_activeHotkeyField == HotkeyField::Screentoggle; });
        QTest::keyClick(view->focusProxy(), Qt::Key_F9, Qt::ControlModifier);
        ClickUntilClosed(dlg, view, QStringLiteral("formsave"));
    });
    wnd.m_btnMore.click();
    ASSERT_TRUE(WaitFor([&] { return wnd.m_pMoreMenu->isVisible(); }));
    wnd.m_pMoreMenu->m_btnSettings.click();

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
