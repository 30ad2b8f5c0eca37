#include "DemoPlatform.h"
#include "webform/WebFormTestServer.h"

#include "login/CVelquinDlg.h"
#include "login/WebFormLogin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <unistd.h>

// The program copy made at the login window's start is then current after the first copy.
__attribute__((used, section(".fileversion"))) static const char kFileVersion[] = "1.0.0.9";

namespace {
constexpr int kTimeoutMs = 20000;
const QString kExitChildVariable = QStringLiteral("VELQUIN_LOGIN_EXIT_CHILD");

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

QVariant RunScript(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    WaitFor([&] { return done; });
    return result;
}

// Answers the next modal message box from a timer; records what it showed.
struct MessageBoxAnswer
{
    QString title, text, yesText, noText;
    bool seen = false;

    void Arm(QMessageBox::StandardButton answer)
    {
        QTimer::singleShot(0, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!WaitFor(
                    [&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }))
                return;
            seen = true;
            title = box->windowTitle();
            text = box->text();
            yesText = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->text() : QString();
            noText = box->button(QMessageBox::No) ? box->button(QMessageBox::No)->text() : QString();
            box->button(answer)->click();
        });
    }
};

class LoginWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        qunsetenv("PULSE_SERVER");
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
        qputenv("VELQUIN_WEB_BASE", s_platform->BaseUrl().toUtf8());
        g_strLoginNavUrl.clear();
    }

    // A shown login window whose page has loaded.
    std::unique_ptr<CVelquinDlg> OpenLoaded()
    {
        auto dlg = std::make_unique<CVelquinDlg>();
        dlg->show();
        EXPECT_TRUE(WaitFor([&] { return dlg->WebForm()->IsPageInSight(); }));
        return dlg;
    }
    static QWebEnginePage* Page(CVelquinDlg& dlg) { return dlg.WebForm()->GetWebBrowser()->page(); }
    static void Go(CVelquinDlg& dlg, const QString& pathAndQuery)
    {
        RunScript(Page(dlg), QStringLiteral("location.href = '%1'; true").arg(pathAndQuery));
    }
    static bool HandedOver(const CVelquinDlg& dlg)
    {
        return dlg.result() == QDialog::Accepted && !dlg.isVisible();
    }

    static DemoPlatform* s_platform;
};
DemoPlatform* LoginWindowTest::s_platform = nullptr;

TEST_F(LoginWindowTest, WindowIsSkinnedAndShowsThePageOnlyOnceLoaded)
{
    CVelquinDlg dlg;
    QWebEngineView* view = dlg.WebForm()->GetWebBrowser();
    EXPECT_FALSE(dlg.WebForm()->IsPageInSight());
    EXPECT_FALSE(dlg.WebForm()->m_bUpdateStarted);
    EXPECT_EQ(dlg.WebForm()->GetCurrentUrl(), s_platform->Url(QStringLiteral("/guest/c/sv/login.php")));
    EXPECT_EQ(dlg.size(), QSize(640, 414));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Solvane极速登录器"));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_NEAR(dlg.windowOpacity(), 250.0 / 255.0, 0.01);

    dlg.show();
    // Out of sight until the first document is complete, though drawn meanwhile.
    EXPECT_FALSE(dlg.WebForm()->IsPageInSight());
    EXPECT_FALSE(view->isHidden());
    ASSERT_TRUE(WaitFor([&] { return dlg.WebForm()->IsPageInSight(); }));
    EXPECT_EQ(view->geometry(), QRect(16, 18, 619, 380));
    EXPECT_TRUE(dlg.WebForm()->m_bUpdateStarted);
    EXPECT_EQ(dlg.result(), 0);

    // See-through exactly where the background is pure green.
    const QImage background = QImage(QStringLiteral(":/bmp/129.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(background.size(), QSize(640, 414));
    QPoint green(-1, -1);
    for (int y = 0; y < background.height() && green.x() < 0; ++y)
        for (int x = 0; x < background.width() && green.x() < 0; ++x)
            if (background.pixel(x, y) == qRgb(0, 255, 0))
                green = QPoint(x, y);
    ASSERT_GE(green.x(), 0) << "the background has no see-through pixel";
    EXPECT_FALSE(dlg.mask().contains(green));
    EXPECT_TRUE(dlg.mask().contains(QPoint(320, 207)));
}

TEST_F(LoginWindowTest, DragBandIsTheTopStripOutsideTheButtons)
{
    CVelquinDlg dlg;
    dlg.move(100, 80);
    dlg.show();
    const auto buttons = dlg.findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    QList<QRect> geometries{buttons[0]->geometry(), buttons[1]->geometry()};
    EXPECT_TRUE(geometries.contains(QRect(588, 18, 22, 22)));
    EXPECT_TRUE(geometries.contains(QRect(612, 18, 22, 22)));

    const struct
    {
        QPoint local;
        bool drags;
    } cases[] = {
        {{2, 2}, true},     {{639, 59}, true},   {{100, 50}, true}, // the page's top rows included
        {{599, 29}, false}, {{623, 29}, false},                     // the two buttons
        {{100, 60}, false}, {{320, 300}, false}, {{-1, 10}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dlg.IsInDragBand(dlg.mapToGlobal(c.local)), c.drags) << c.local.x() << "," << c.local.y();
}

TEST_F(LoginWindowTest, LoggingInHandsTheGameAddressOverWithoutTheGameCodeStep)
{
    auto dlg = OpenLoaded();
    RunScript(Page(*dlg), QStringLiteral("document.getElementById('login').click(); true"));
    ASSERT_TRUE(WaitFor([&] { return HandedOver(*dlg); }));

    const QRegularExpression game(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(
            s_platform->Url(QStringLiteral("/sv/game.php?mode=clientwindow&server=1&token="))) +
        QStringLiteral("[0-9a-f]+")));
    EXPECT_TRUE(game.match(dlg->GameUrl()).hasMatch()) << dlg->GameUrl().toStdString();
    EXPECT_EQ(g_strLoginNavUrl, dlg->GameUrl());
    ASSERT_TRUE(s_platform->WaitForRequest(QStringLiteral("/sv/game.php")));
    EXPECT_EQ(s_platform->CountRequests(QStringLiteral("play_gamecode")), 0);
}

TEST_F(LoginWindowTest, ClientWindowAddressIsKeptExactlyAndGameCodeIsAlwaysCancelled)
{
    const struct
    {
        QString target;
        bool loads;
    } cases[] = {
        {QStringLiteral("/sv/game.php?mode=clientwindow&server=2&token=a%20b&name=%E4%B8%AD"), true},
        {QStringLiteral("/guest/c/sv/play_gamecode.php?server=3&next=clientwindow"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        auto dlg = OpenLoaded();
        Go(*dlg, c.target);
        ASSERT_TRUE(WaitFor([&] { return HandedOver(*dlg); }));
        EXPECT_EQ(dlg->GameUrl(), s_platform->Url(c.target));
        if (c.loads)
            EXPECT_TRUE(s_platform->WaitForRequest(QStringLiteral("server=2&token=a%20b")));
        else
            EXPECT_EQ(s_platform->CountRequests(QStringLiteral("play_gamecode")), 0);
    }
}

TEST_F(LoginWindowTest, OtherNavigationsAreRecordedButHandNothingOver)
{
    auto dlg = OpenLoaded();
    // A game-code address alone: refused, recorded, and the window stays.
    Go(*dlg, QStringLiteral("/test/play-gamecode-only"));
    ASSERT_TRUE(
        WaitFor([&] { return g_strLoginNavUrl.endsWith(QStringLiteral("/test/play_gamecode.php?gid=sv")); }));
    EXPECT_EQ(s_platform->CountRequests(QStringLiteral("play_gamecode")), 0);

    // Non-web addresses carrying "clientwindow", tried by the page itself.
    Go(*dlg, QStringLiteral("/test/bad-game-urls?auto=1"));
    ASSERT_TRUE(WaitFor([&] { return Page(*dlg)->title() == QStringLiteral("done"); }));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), 0);
    EXPECT_TRUE(dlg->GameUrl().isEmpty());

    // The same addresses, and near misses, given straight to the window.
    const QString notGame[] = {
        QStringLiteral("javascript:void('clientwindow')"),
        QStringLiteral("file:///tmp/clientwindow.html"),
        QStringLiteral("data:text/html,clientwindow"),
        QStringLiteral("ftp://127.0.0.1/clientwindow"),
        QStringLiteral("about:blank#clientwindow"),
        QStringLiteral("http://127.0.0.1/ClientWindow"),
        QStringLiteral("clientwindow"),
    };
    for (const QString& url : notGame) {
        g_strLoginNavUrl = url;
        dlg->OnCommand(kNavigationNoticeCommand);
        EXPECT_TRUE(dlg->isVisible()) << url.toStdString();
    }
    EXPECT_TRUE(dlg->GameUrl().isEmpty());
    g_strLoginNavUrl = QStringLiteral("HTTPS://game.example/sv/game.php?mode=clientwindow");
    dlg->OnCommand(kNavigationNoticeCommand);
    EXPECT_EQ(dlg->GameUrl(), g_strLoginNavUrl);
}

TEST_F(LoginWindowTest, ConfirmCancelAndFocusKeysNeverReachThePage)
{
    auto dlg = OpenLoaded();
    QWebEnginePage* page = Page(*dlg);
    QWidget* input = dlg->WebForm()->GetWebBrowser()->focusProxy();
    ASSERT_NE(input, nullptr);
    // The engine takes keys only while its view has the keyboard focus.
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    input->setFocus();
    RunScript(page,
              QStringLiteral("var f = document.getElementById('account'); f.value = ''; f.focus(); true"));
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(page, QStringLiteral("document.hasFocus() && document.activeElement.id"))
                   .toString() == QStringLiteral("account");
    }));

    QTest::keyClicks(input, QStringLiteral("ab cd"));
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(input, key);
    QTest::keyClicks(input, QStringLiteral("e f"));
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(page, QStringLiteral("document.getElementById('account').value"))
            .toString()
            .endsWith('f');
    }));
    EXPECT_EQ(RunScript(page, QStringLiteral("document.getElementById('account').value")).toString(),
              QStringLiteral("abcdef"));
    EXPECT_EQ(RunScript(page, QStringLiteral("document.activeElement.id")).toString(),
              QStringLiteral("account"));
    EXPECT_EQ(RunScript(page, QStringLiteral("document.getElementById('msg').textContent")).toString(),
              QString());

    // Escape and Enter on the window itself neither cancel nor confirm it.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    QTest::keyClick(dlg.get(), Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), 0);
}

TEST_F(LoginWindowTest, ExitQuestionAnsweredNoKeepsWindowAndPage)
{
    auto dlg = OpenLoaded();
    QWebEnginePage* page = Page(*dlg);
    RunScript(page, QStringLiteral("document.getElementById('account').value = 'kept'; true"));
    QAbstractButton* closeButton = nullptr;
    for (auto* button : dlg->findChildren<QAbstractButton*>())
        if (button->geometry().x() == 612)
            closeButton = button;
    ASSERT_NE(closeButton, nullptr);

    const std::pair<const char*, std::function<void()>> triggers[] = {
        {"close button", [&] { closeButton->click(); }},
        {"window close", [&] { dlg->close(); }},
    };
    for (const auto& [name, trigger] : triggers) {
        SCOPED_TRACE(name);
        MessageBoxAnswer answer;
        answer.Arm(QMessageBox::No);
        trigger();
        ASSERT_TRUE(answer.seen);
        EXPECT_EQ(answer.title, QStringLiteral("关闭提示"));
        EXPECT_EQ(answer.text, QStringLiteral("是否退出Solvane极速登录器？"));
        EXPECT_TRUE(answer.yesText.contains(QStringLiteral("是"))) << answer.yesText.toStdString();
        EXPECT_TRUE(answer.noText.contains(QStringLiteral("否"))) << answer.noText.toStdString();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), 0);
    }
    EXPECT_EQ(dlg->WebForm()->GetWebBrowser()->page(), page);
    EXPECT_EQ(RunScript(page, QStringLiteral("document.getElementById('account').value")).toString(),
              QStringLiteral("kept"));
}

// Run as a child process by the test below: answering Yes must end the process there and then.
TEST_F(LoginWindowTest, ExitYesChild)
{
    if (!qEnvironmentVariableIsSet(kExitChildVariable.toUtf8().constData()))
        GTEST_SKIP() << "runs only as the child of ExitQuestionAnsweredYesEndsTheProcess";
    auto dlg = OpenLoaded();
    MessageBoxAnswer answer;
    QTimer::singleShot(0, [&] { answer.Arm(QMessageBox::Yes); });
    QTimer::singleShot(0, [&] { dlg->OnCommand(CVelquinDlg::kCloseButtonId); });
    dlg->exec();
    std::fputs("still running after the exit question\n", stdout);
    std::fflush(stdout);
    std::_Exit(3);
}

TEST_F(LoginWindowTest, ExitQuestionAnsweredYesEndsTheProcess)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kExitChildVariable, QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // The child gets none of this process's descriptors: the web engine's helpers
    // would otherwise keep each other (and the test's output pipe) alive.
    child.setChildProcessModifier([] {
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
    });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LoginWindowTest.ExitYesChild")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString() << child.readAllStandardError().toStdString();
    EXPECT_FALSE(output.contains("still running"));
    EXPECT_TRUE(output.contains("ExitYesChild")); // it really ran the window
}

TEST_F(LoginWindowTest, NeverLoadingLoginPageKeepsWindowAndButtonsWorking)
{
    WebFormTestServer server;
    server.AddHangingPath(QStringLiteral("/guest/c/sv/login.php"));
    ASSERT_TRUE(server.Start());
    qputenv("VELQUIN_WEB_BASE", server.BaseUrl().toUtf8());

    CVelquinDlg dlg;
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return server.WasRequested(QStringLiteral("/guest/c/sv/login.php")); }));
    QTest::qWait(300); // the engine's own time to give up, if it did
    EXPECT_FALSE(dlg.WebForm()->IsPageInSight());
    EXPECT_FALSE(dlg.WebForm()->m_bUpdateStarted);

    MessageBoxAnswer answer;
    answer.Arm(QMessageBox::No);
    dlg.OnCommand(CVelquinDlg::kCloseButtonId);
    EXPECT_TRUE(answer.seen);
    EXPECT_TRUE(dlg.isVisible());
    dlg.OnCommand(CVelquinDlg::kMinButtonId);
    EXPECT_TRUE(dlg.isMinimized());
}
} // namespace
