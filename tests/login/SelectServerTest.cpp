/*
 * Runs the server-choice dialog against a demo web platform that is started once for the whole
 * suite. Before each test, the platform's base address goes into the environment, and the shared
 * navigation address is cleared. The helpers open a shown dialog and wait until its page has
 * loaded, reach its embedded browser view, and treat the dialog as closed only when it is both
 * accepted and hidden. The tests cover the window's skin, the close button across page reloads,
 * and the game addresses the server links hand over. They also cover which addresses the
 * navigation hook takes or cancels, keys that must not close the window, and both answers to the
 * exit question.
 */
#include "DemoPlatform.h"
#include "WebTestHelpers.h"
#include "app/ProgramEnd.h"

#include "login/CSelectServer.h"
#include "login/WebFormServer.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace WebTest;

namespace {

class SelectServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // One platform serves every test; the ASSERT stops set-up here if it cannot be started.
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
        // Each dialog is built after this runs, so it reads this platform's base address. Clearing
        // the global stops an address left by an earlier test from passing the equality checks on
        // it.
        qputenv("VELQUIN_WEB_BASE", s_platform->BaseUrl().toUtf8());
        g_strServerNavUrl.clear();
    }

    // A shown window whose page has loaded.
    static std::unique_ptr<CSelectServer> OpenLoaded()
    {
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; on timeout the caller still gets the dialog.
        auto dlg = std::make_unique<CSelectServer>();
        dlg->show();
        EXPECT_TRUE(WaitFor([&] { return dlg->WebForm()->IsPageInSight(); }));
        return dlg;
    }
    static QWebEngineView* View(const CSelectServer& dlg) { return dlg.WebForm()->GetWebBrowser(); }
    static bool Closed(const CSelectServer& dlg)
    {
        // Both parts are needed: the result must be Accepted and the window must be hidden.
        return dlg.result() == QDialog::Accepted && !dlg.isVisible();
    }

    // An inline static, so the one pointer is defined in the class and shared by all tests.
    inline static DemoPlatform* s_platform = nullptr;
};

TEST_F(SelectServerTest, WindowIsSkinnedAndShowsThePageOnceLoaded)
{
    CSelectServer dlg;
    EXPECT_EQ(dlg.size(), QSize(430, 414));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Solvane极速登录器"));
    EXPECT_EQ(dlg.WebForm()->GetCurrentUrl(), s_platform->Url(QStringLiteral("/guest/c/sv/serverlist.php")));
    dlg.show();
    // Right after show() the page is still loading, so it is not yet in sight.
    EXPECT_FALSE(dlg.WebForm()->IsPageInSight());
    ASSERT_TRUE(WaitFor([&] { return dlg.WebForm()->IsPageInSight(); }));
    EXPECT_EQ(View(dlg)->geometry(), QRect(5, 18, 419, 388));
    // The background has no green: the whole window is solid.
    EXPECT_TRUE(dlg.mask().isEmpty() || dlg.mask().contains(QRect(0, 0, 430, 414)));
}

TEST_F(SelectServerTest, CloseButtonLeavesWithoutAnAddressAfterEveryReload)
{
    auto dlg = OpenLoaded();
    // The spy is attached before the reloads, so it counts clicks across both of them. Expecting
    // exactly one click shows that a reloaded page does not leave two handlers firing.
    QSignalSpy clicks(dlg->WebForm(), &WebFormServer::closeClicked);
    // A reloaded page gets its own binding; the old one is gone with its page.
    for (int i = 0; i < 2; ++i) {
        // The spy is made before the reload is triggered, so loadFinished cannot fire unseen.
        QSignalSpy loaded(View(*dlg)->page(), &QWebEnginePage::loadFinished);
        View(*dlg)->page()->triggerAction(QWebEnginePage::Reload);
        ASSERT_TRUE(loaded.wait(kTimeoutMs));
    }
    // The outer wait retries until the button exists and a click closes the dialog within 500 ms.
    ASSERT_TRUE(WaitFor([&] {
        return ClickElement(View(*dlg), QStringLiteral("closebtn")) &&
               WaitFor([&] { return Closed(*dlg); }, 500);
    }));
    EXPECT_TRUE(dlg->GameUrl().isEmpty());
    EXPECT_EQ(clicks.count(), 1);
    // After closing, WebForm() returns null.
    EXPECT_EQ(dlg->WebForm(), nullptr) << "the form goes with the window";
}

TEST_F(SelectServerTest, ServerLinksHandTheirGameAddressOver)
{
    const struct
    {
        QString link;
        QString expected;
        bool gameCodeRequested;
    } cases[] = {
        {QStringLiteral("code2"), QStringLiteral("/guest/c/sv/play_gamecode.php?gid=sv&server=2&token="),
         false},
        {QStringLiteral("pc3"), QStringLiteral("/sv/game.php?mode=clientwindow&server=3&client=pc&token="),
         false},
    };
    // Each case needs a new dialog, because choosing a link closes the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        auto dlg = OpenLoaded();
        // The trailing "true" gives the script a result to return.
        RunScript(View(*dlg)->page(),
                  QStringLiteral("document.getElementById('%1').click(); true").arg(c.link));
        ASSERT_TRUE(WaitFor([&] { return Closed(*dlg); }));
        // The check uses startsWith because the token value follows "token=". For "pc3", the
        // address must begin with the platform URL plus
        // "/sv/game.php?mode=clientwindow&server=3&client=pc&token=".
        EXPECT_TRUE(dlg->GameUrl().startsWith(s_platform->Url(c.expected))) << dlg->GameUrl().toStdString();
        // The navigation hook records the same address in the global.
        EXPECT_EQ(g_strServerNavUrl, dlg->GameUrl());
    }
    // The game-code step is the game view's: the server form never loads it.
    QTest::qWait(300);
    // Waiting first lets any late request reach the platform before the count is read.
    EXPECT_EQ(s_platform->CountRequests(QStringLiteral("play_gamecode")), 0);
}

TEST_F(SelectServerTest, OnlyWebAddressesOfTheRightKindAreTaken)
{
    const QString platform = s_platform->BaseUrl();
    // The table bears out these rules. An address is taken only on the platform's host, matched
    // without regard to case, and only when it holds "play_gamecode" or the exact "client=pc".
    // Navigation is cancelled whenever the address holds "play_gamecode", on any host or scheme.
    const struct
    {
        QString url;
        bool taken;
        bool cancelled;
    } cases[] = {
        {platform + QStringLiteral("/guest/c/sv/play_gamecode.php?server=1"), true, true},
        {platform + QStringLiteral("/sv/game.php?client=pc&server=1"), true, false},
        {platform.toUpper() + QStringLiteral("/x?play_gamecode&client=pc"), true, true},
        {platform + QStringLiteral("/sv/game.php?mode=clientwindow&server=1"), false, false},
        {platform + QStringLiteral("/sv/game.php?client=PC"), false, false},
        // Off the platform's hosts.
        {QStringLiteral("https://game.example/sv/game.php?client=pc&server=1"), false, false},
        {QStringLiteral("http://127.0.0.2/guest/c/sv/play_gamecode.php"), false, true},
        {QStringLiteral("javascript:location='play_gamecode'"), false, true},
        {QStringLiteral("javascript:void('client=pc')"), false, false},
        {QStringLiteral("file:///tmp/play_gamecode.html"), false, true},
        {QStringLiteral("file:///tmp/x?client=pc"), false, false},
        {QStringLiteral("data:text/html,client=pc"), false, false},
        {QStringLiteral("client=pc"), false, false},
    };
    QWidget host;
    // The form is parented to a plain widget, with no dialog around it.
    WebFormServer form(&host);
    QSignalSpy taken(&form, &WebFormServer::gameAddressTaken);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(WebFormServer::IsServerChoice(c.url), c.taken);
        bool cancel = false;
        // The spy is cleared so its count reflects this case alone.
        taken.clear();
        // Straight to the hook: the engine would not even ask for some of these.
        form.OnBeforeNavigate(c.url, &cancel);
        // Every address is recorded, taken or not.
        EXPECT_EQ(g_strServerNavUrl, c.url);
        EXPECT_EQ(cancel, c.cancelled);
        // ASSERT, so at(0) is never read from an empty spy.
        ASSERT_EQ(taken.count(), c.taken ? 1 : 0);
        if (c.taken) {
            EXPECT_EQ(taken.at(0).at(0).toString(), c.url);
        }
    }
}

TEST_F(SelectServerTest, EnterAndEscapeLeaveTheWindowOpen)
{
    auto dlg = OpenLoaded();
    dlg->activateWindow();
    // The window must be active for the key clicks to reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    // Keys go both to the dialog and to the focus proxy that takes keyboard input for the web
    // view.
    for (QWidget* target : {static_cast<QWidget*>(dlg.get()), View(*dlg)->focusProxy()}) {
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(target, key);
    }
    QTest::qWait(200);
    EXPECT_TRUE(dlg->isVisible());
    // A result of 0 (QDialog::Rejected, the starting value) means nothing accepted the dialog.
    EXPECT_EQ(dlg->result(), 0);
}

TEST_F(SelectServerTest, ExitQuestionAnsweredNoKeepsTheWindow)
{
    auto dlg = OpenLoaded();
    MessageBoxAnswer answer;
    // The answer is armed before close(), so it is in place when close() asks the question.
    answer.Arm(QMessageBox::No);
    dlg->close();
    ASSERT_TRUE(answer.Seen());
    EXPECT_EQ(answer.Title(), QStringLiteral("关闭提示"));
    EXPECT_EQ(answer.Text(), QStringLiteral("是否退出Solvane极速登录器？"));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), 0);
}

// 是 asks for the end of the client, the game window behind included, with 0.
TEST_F(SelectServerTest, ExitQuestionAnsweredYesEndsTheClient)
{
    auto dlg = OpenLoaded();
    std::optional<int> ended;
    // The handler replaces the real program end, so the test process survives and the exit code is
    // captured.
    ProgramEnd::SetHandler([&](int code) { ended = code; });
    MessageBoxAnswer answer;
    answer.Arm(QMessageBox::Yes);
    dlg->close();
    // The handler is reset right away, so nothing later calls a lambda holding this test's local.
    ProgramEnd::SetHandler({});
    ASSERT_TRUE(answer.Seen());
    EXPECT_EQ(ended, std::optional<int>(0));
    EXPECT_FALSE(dlg->isVisible());
}
} // namespace
