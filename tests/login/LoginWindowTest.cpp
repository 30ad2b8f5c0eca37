/*
 * Drives the login dialog CVelquinDlg against a demo platform server shared by the suite, with the
 * web and API base addresses pointed at it before each test. Small helpers spin the event loop
 * until a condition holds, run page scripts synchronously, and answer the next modal message box
 * from a timer. The tests check the window's skin, mask and drag band. They check that the update
 * check, the program copy and the launcher follow the first loaded page, and which navigations
 * hand a game address over by accepting and hiding the dialog. They also cover which keys reach
 * the page and what each answer to the exit question does.
 */
#include "DemoPlatformSuite.h"
#include "TestEnvironment.h"
#include "WebFormTestServer.h"

#include "app/DataFolder.h"
#include "app/FileUtils.h"
#include "app/ProgramEnd.h"
#include "platform/Paths.h"

#include "login/CVelquinDlg.h"
#include "login/WebFormLogin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

// The program copy made at the login window's start is then current after the first copy.
__attribute__((used, section(".fileversion"))) static const char kFileVersion[] = "1.0.0.9";

namespace {
constexpr int kTimeoutMs = 20000;

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs)
{
    // Spins the event loop until the condition holds or the time runs out, and returns the
    // condition's last value so that callers can ASSERT on it.
    return QTest::qWaitFor(condition, timeoutMs);
}

QVariant RunScript(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    // runJavaScript answers asynchronously. The callback fills the locals, and the wait below
    // spins until it has run. After a timeout, the result is an empty QVariant.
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
        // The zero-delay timer fires only once the event loop runs, which happens inside the
        // message box's modal loop started by the caller. The timer captures this, so the object
        // must outlive the answer.
        QTimer::singleShot(0, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The box may not be active yet when the timer fires, so the active modal widget is
            // polled until it is a QMessageBox.
            if (!WaitFor(
                    [&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }))
                return;
            seen = true;
            title = box->windowTitle();
            text = box->text();
            // A missing button leaves its text empty.
            yesText = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->text() : QString();
            noText = box->button(QMessageBox::No) ? box->button(QMessageBox::No)->text() : QString();
            // The click ends the modal loop, so the call that opened the box returns.
            box->button(answer)->click();
        });
    }
};

class LoginWindowTest : public DemoPlatformSuite
{
protected:
    static void SetUpTestSuite()
    {
        qunsetenv("PULSE_SERVER");
        DemoPlatformSuite::SetUpTestSuite();
    }
    void SetUp() override
    {
        // The API base carries a trailing slash, and the web base has none.
        qputenv("VELQUIN_WEB_BASE", s_platform->BaseUrl().toUtf8());
        qputenv("VELQUIN_API_BASE", (s_platform->BaseUrl() + QStringLiteral("/")).toUtf8());
        // The recorded navigation address is global, so it is cleared for each test.
        g_strLoginNavUrl.clear();
    }

    // The update check's question to the platform's version interface.
    static int VersionQueries() { return s_platform->CountRequests(QStringLiteral("clientversion2.php")); }

    // A shown login window whose page has loaded.
    std::unique_ptr<CVelquinDlg> OpenLoaded()
    {
        auto dlg = std::make_unique<CVelquinDlg>();
        dlg->show();
        // The dialog is returned even if the page never loads, so the test goes on to fail at its
        // own checks.
        EXPECT_TRUE(WaitFor([&] { return dlg->WebForm()->IsPageInSight(); }));
        return dlg;
    }
    static QWebEnginePage* Page(CVelquinDlg& dlg) { return dlg.WebForm()->GetWebBrowser()->page(); }
    static void Go(CVelquinDlg& dlg, const QString& pathAndQuery)
    {
        // The relative path resolves against the page's current origin.
        RunScript(Page(dlg), QStringLiteral("location.href = '%1'; true").arg(pathAndQuery));
    }
    static bool HandedOver(const CVelquinDlg& dlg)
    {
        return dlg.result() == QDialog::Accepted && !dlg.isVisible();
    }
    // How often the platform served `text` by the time the login page's next
    // request arrives: a request the view was still going to make has been made.
    static int RequestsOnceSettled(CVelquinDlg& dlg, const QString& text)
    {
        // Each call uses a fresh marker, settled=1, settled=2 and so on, so WaitForRequest cannot
        // match an earlier round. Counting only after the marker arrives takes in any request the
        // view made before it.
        static int round = 0;
        const QString marker = QStringLiteral("settled=%1").arg(++round);
        Go(dlg, QStringLiteral("/test/frame-child?") + marker);
        EXPECT_TRUE(s_platform->WaitForRequest(marker));
        return s_platform->CountRequests(text);
    }
};

TEST_F(LoginWindowTest, WindowIsSkinnedAndShowsThePageOnlyOnceLoaded)
{
    // The count is taken before the dialog exists, so only this dialog's checks are compared.
    const int queriesBefore = VersionQueries();
    CVelquinDlg dlg;
    QWebEngineView* view = dlg.WebForm()->GetWebBrowser();
    EXPECT_FALSE(dlg.WebForm()->IsPageInSight());
    EXPECT_EQ(dlg.WebForm()->GetCurrentUrl(), s_platform->Url(QStringLiteral("/guest/c/sv/login.php")));
    EXPECT_EQ(dlg.size(), QSize(640, 414));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Solvane极速登录器"));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    // 250 of 255 is checked with a tolerance for rounding.
    EXPECT_NEAR(dlg.windowOpacity(), 250.0 / 255.0, 0.01);

    dlg.show();
    // Out of sight until the first document is complete, though drawn meanwhile.
    EXPECT_FALSE(dlg.WebForm()->IsPageInSight());
    EXPECT_FALSE(view->isHidden());
    ASSERT_TRUE(WaitFor([&] { return dlg.WebForm()->IsPageInSight(); }));
    EXPECT_EQ(view->geometry(), QRect(16, 18, 619, 380));
    // 0 means the dialog has been neither accepted nor rejected.
    EXPECT_EQ(dlg.result(), 0);
    // The update check starts once the first page is complete, and only then.
    EXPECT_TRUE(WaitFor([&] { return VersionQueries() == queriesBefore + 1; }));
    int completed = 0;
    QObject::connect(Page(dlg), &QWebEnginePage::loadFinished, [&completed] { ++completed; });
    Go(dlg, QStringLiteral("/test/frame-child?second-page"));
    ASSERT_TRUE(WaitFor([&] { return completed > 0; }));
    // A second completed load must not start another check: once settled, the count is still one
    // above the start.
    EXPECT_EQ(RequestsOnceSettled(dlg, QStringLiteral("clientversion2.php")), queriesBefore + 1);

    // See-through exactly where the background is pure green.
    const QImage background = QImage(QStringLiteral(":/bmp/129.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(background.size(), QSize(640, 414));
    QPoint green(-1, -1);
    // The scan runs row by row for the first pure-green pixel. That point must be cut out of the
    // mask, while the centre of the 640 by 414 window stays inside it.
    for (int y = 0; y < background.height() && green.x() < 0; ++y)
        for (int x = 0; x < background.width() && green.x() < 0; ++x)
            if (background.pixel(x, y) == qRgb(0, 255, 0))
                green = QPoint(x, y);
    ASSERT_GE(green.x(), 0) << "the background has no see-through pixel";
    EXPECT_FALSE(dlg.mask().contains(green));
    EXPECT_TRUE(dlg.mask().contains(QPoint(320, 207)));
}

// The launcher and the program copy are written once the page is shown (off the
// way to it), and are complete once the window is gone.
TEST_F(LoginWindowTest, ProgramCopyAndLauncherAreCompleteOnceTheWindowIsGone)
{
    // The data folder path ends in a separator, so the file name is appended directly.
    const QString copy = GetDataFolder() + QFileInfo(Paths::OwnProgramPath()).fileName();
    const QString launcher = TestEnvironment::Home() + QStringLiteral("/Desktop/VELT《Solvane》.desktop");
    QDir().mkpath(QFileInfo(launcher).path());
    // Both files are removed first, so their presence afterwards comes from this dialog.
    QFile::remove(copy);
    QFile::remove(launcher);
    {
        // The dialog is destroyed at the end of this block, and the checks below see the state
        // once it is gone.
        auto dlg = OpenLoaded();
    }
    // The version read from the copy is kFileVersion above.
    EXPECT_EQ(GetFileVersionText(copy), QStringLiteral("1.0.0.9"));
    EXPECT_EQ(QFileInfo(copy).size(), QFileInfo(Paths::OwnProgramPath()).size());
    EXPECT_TRUE(QFileInfo::exists(launcher));
}

TEST_F(LoginWindowTest, DragBandIsTheTopStripOutsideTheButtons)
{
    CVelquinDlg dlg;
    // After the move, local and global coordinates differ, so the mapping to global below matters.
    dlg.move(100, 80);
    dlg.show();
    const auto buttons = dlg.findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    QList<QRect> geometries{buttons[0]->geometry(), buttons[1]->geometry()};
    // The two buttons are 22 pixels square at y 18, at x 588 and x 612.
    EXPECT_TRUE(geometries.contains(QRect(588, 18, 22, 22)));
    EXPECT_TRUE(geometries.contains(QRect(612, 18, 22, 22)));

    // Points down to row 59 drag, including the page's top rows. (599, 29) and (623, 29) fall
    // inside the two buttons. Row 60, the centre and a point left of the window do not drag.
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

    // The address is the platform's game.php with mode, server 1 and a token of lowercase hex
    // digits, matched over the whole string.
    const QRegularExpression game(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(
            s_platform->Url(QStringLiteral("/sv/game.php?mode=clientwindow&server=1&token="))) +
        QStringLiteral("[0-9a-f]+")));
    EXPECT_TRUE(game.match(dlg->GameUrl()).hasMatch()) << dlg->GameUrl().toStdString();
    EXPECT_EQ(g_strLoginNavUrl, dlg->GameUrl());
    // The game address is the game view's to open: the login view never asks for it.
    EXPECT_EQ(RequestsOnceSettled(*dlg, QStringLiteral("/sv/game.php")), 0);
    // No game-code page is requested on the way either.
    EXPECT_EQ(s_platform->CountRequests(QStringLiteral("play_gamecode")), 0);
}

TEST_F(LoginWindowTest, ClientWindowAddressIsKeptExactlyAndNeverLoadedByTheLoginView)
{
    // Percent escapes must survive unchanged. A game-code address carrying clientwindow in its
    // query is handed over too.
    const QString targets[] = {
        QStringLiteral("/sv/game.php?mode=clientwindow&server=2&token=a%20b&name=%E4%B8%AD"),
        QStringLiteral("/guest/c/sv/play_gamecode.php?server=3&next=clientwindow"),
    };
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        auto dlg = OpenLoaded();
        Go(*dlg, target);
        ASSERT_TRUE(WaitFor([&] { return HandedOver(*dlg); }));
        EXPECT_EQ(dlg->GameUrl(), s_platform->Url(target));
        // The login view never requests the target's path.
        EXPECT_EQ(RequestsOnceSettled(*dlg, QUrl(target).path()), 0);
    }
}

// A login page, or a frame inside it from any host, can ask to go anywhere:
// only the platform's own addresses reach the game window.
TEST_F(LoginWindowTest, HostilePagesCannotChooseTheGame)
{
    // The platform is 127.0.0.1; "localhost" reaches the same server as another host.
    const QString other =
        s_platform->BaseUrl().replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    const QString ours = s_platform->BaseUrl();
    // The login page's own address must not name "clientwindow": it would be taken itself.
    const auto goesTo = [](const QString& target) {
        return QStringLiteral("/test/navigate?delay=100&to64=") +
               QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(target.toUtf8().toBase64())));
    };
    // Wraps the navigating page in an iframe served from frameBase, so the move comes from a frame
    // of that host.
    const auto inFrame = [&](const QString& frameBase, const QString& target) {
        return QStringLiteral("/test/iframe?src=") +
               QString::fromLatin1(QUrl::toPercentEncoding(frameBase + goesTo(target)));
    };
    const struct
    {
        const char* name;
        QString page;   // what the login page goes to
        QString target; // the "clientwindow" address it leads to
        bool taken;
    } cases[] = {
        {"another host's frame moves itself to its own page",
         inFrame(other, other + "/x?ref=clientwindow&c=1"), other + "/x?ref=clientwindow&c=1", false},
        {"the page moves to another host's page", goesTo(other + "/x?ref=clientwindow&c=2"),
         other + "/x?ref=clientwindow&c=2", false},
        {"another host's frame moves itself to the platform's game",
         inFrame(other, ours + "/sv/game.php?mode=clientwindow&c=3"),
         ours + "/sv/game.php?mode=clientwindow&c=3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dlg = OpenLoaded();
        Go(*dlg, c.page);
        // The target's query, with its unique c value, finds the request in the server's log.
        const QString query = QUrl(c.target).query();
        if (c.taken) {
            ASSERT_TRUE(WaitFor([&] { return HandedOver(*dlg); }));
            EXPECT_EQ(dlg->GameUrl(), c.target);
            // A taken address is handed over without ever being loaded by the login view.
            EXPECT_EQ(RequestsOnceSettled(*dlg, query), 0);
        } else {
            // A refused address is loaded: the server sees the request, while the window stays and
            // no game address is set.
            ASSERT_TRUE(s_platform->WaitForRequest(query))
                << s_platform->RequestLog().join('\n').toStdString();
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(dlg->result(), 0);
            EXPECT_TRUE(dlg->GameUrl().isEmpty());
        }
    }
}

TEST_F(LoginWindowTest, OtherNavigationsAreRecordedButHandNothingOver)
{
    auto dlg = OpenLoaded();
    // A game-code address alone: refused, recorded, and the window stays.
    Go(*dlg, QStringLiteral("/test/play-gamecode-only"));
    // The address is recorded though not handed over. No play_gamecode request reached the server,
    // so it was not loaded either.
    ASSERT_TRUE(
        WaitFor([&] { return g_strLoginNavUrl.endsWith(QStringLiteral("/test/play_gamecode.php?gid=sv")); }));
    EXPECT_EQ(s_platform->CountRequests(QStringLiteral("play_gamecode")), 0);

    // Non-web addresses carrying "clientwindow", tried by the page itself.
    Go(*dlg, QStringLiteral("/test/bad-game-urls?auto=1"));
    // The test page tries its addresses itself. The wait ends once it reports done in its title.
    ASSERT_TRUE(WaitFor([&] { return Page(*dlg)->title() == QStringLiteral("done"); }));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), 0);
    EXPECT_TRUE(dlg->GameUrl().isEmpty());
}

TEST_F(LoginWindowTest, ConfirmCancelAndFocusKeysNeverReachThePage)
{
    auto dlg = OpenLoaded();
    QWebEnginePage* page = Page(*dlg);
    // The focus proxy is the widget that receives the engine's key events.
    QWidget* input = dlg->WebForm()->GetWebBrowser()->focusProxy();
    ASSERT_NE(input, nullptr);
    // The engine takes keys only while its view has the keyboard focus.
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    input->setFocus();
    RunScript(page,
              QStringLiteral("var f = document.getElementById('account'); f.value = ''; f.focus(); true"));
    // The wait ends once both the document and the account field report focus on the page's side.
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(page, QStringLiteral("document.hasFocus() && document.activeElement.id"))
                   .toString() == QStringLiteral("account");
    }));

    QTest::keyClicks(input, QStringLiteral("ab cd"));
    // Each of these keys arrives between typed letters, and none may move focus, submit or cancel.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(input, key);
    QTest::keyClicks(input, QStringLiteral("e f"));
    // Waiting for the last letter ensures that every earlier key has been handled.
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(page, QStringLiteral("document.getElementById('account').value"))
            .toString()
            .endsWith('f');
    }));
    // Only the letters arrive: the typed spaces do not reach the field either.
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
    // The close button is the one at x 612, as placed in the drag-band test.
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
        // The answer is armed before the trigger, because the trigger blocks in the box's modal
        // loop until it is answered.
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
    // The same page object with its typed value shows that the view was neither replaced nor
    // reloaded.
    EXPECT_EQ(dlg->WebForm()->GetWebBrowser()->page(), page);
    EXPECT_EQ(RunScript(page, QStringLiteral("document.getElementById('account').value")).toString(),
              QStringLiteral("kept"));
}

// 是 asks for the end of the client, with 0, and takes the window off the screen
// at once: no game window may follow it.
TEST_F(LoginWindowTest, ExitQuestionAnsweredYesEndsTheClient)
{
    auto dlg = OpenLoaded();
    std::optional<int> ended;
    // The end handler records the code instead, so the test process keeps running. An empty
    // handler is set afterwards.
    ProgramEnd::SetHandler([&](int code) { ended = code; });
    MessageBoxAnswer answer;
    answer.Arm(QMessageBox::Yes);
    // The close button's command id takes the same path as a click.
    dlg->OnCommand(CVelquinDlg::kCloseButtonId);
    ProgramEnd::SetHandler({});
    ASSERT_TRUE(answer.seen);
    EXPECT_EQ(ended, std::optional<int>(0));
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(LoginWindowTest, NeverLoadingLoginPageKeepsWindowAndButtonsWorking)
{
    // A separate server never answers the login page. Only this test points the web base at it,
    // and the next SetUp points it back at the platform.
    WebFormTestServer server;
    server.AddHangingPath(QStringLiteral("/guest/c/sv/login.php"));
    ASSERT_TRUE(server.Start());
    qputenv("VELQUIN_WEB_BASE", server.BaseUrl().toUtf8());

    CVelquinDlg dlg;
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return server.WasRequested(QStringLiteral("/guest/c/sv/login.php")); }));
    // The count is taken once the page request is out, so any later check would raise it.
    const int queriesBefore = VersionQueries();
    QTest::qWait(300); // the engine's own time to give up, if it did
    EXPECT_FALSE(dlg.WebForm()->IsPageInSight());
    EXPECT_EQ(VersionQueries(), queriesBefore) << "no update check before a page is complete";

    MessageBoxAnswer answer;
    answer.Arm(QMessageBox::No);
    // Without a loaded page, the close command still asks, and No keeps the window.
    dlg.OnCommand(CVelquinDlg::kCloseButtonId);
    EXPECT_TRUE(answer.seen);
    EXPECT_TRUE(dlg.isVisible());
    // Minimizing also works with no page loaded.
    dlg.OnCommand(CVelquinDlg::kMinButtonId);
    EXPECT_TRUE(dlg.isMinimized());
}
} // namespace
