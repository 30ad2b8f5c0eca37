/*
 * Runs a CMyHtmlView on the demo platform's game page and checks what reaches the page, what the
 * view logs and which addresses go to the default browser. SetUp gives each test a fresh 900x600
 * view with the page loaded, and sends http and https openings to a UrlCatcher, so that no real
 * browser starts; TearDown undoes that. Tests send mouse input to the page's input widget, fetched
 * anew each time, and read back the page's own counters through PageCount and WaitForScript, the
 * view's log through LogCapture, and the catcher's list. A counted left click serves as a barrier,
 * so checks that something never arrived are not made too early.
 */
#include "DemoPlatformSuite.h"
#include "GameTestSupport.h"
#include "game/CMyHtmlView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace GameTestSupport;

namespace {
// The game address relative to the demo platform; GameUrl joins it to the platform's base.
const QString kGamePath = QStringLiteral("/sv/game.php?mode=clientwindow&server=1&token=test");
// Page-side counters of mousedown events per DOM button number, filled in with arg: 0 is the left
// button and 2 the right.
const QString kPressCount = QStringLiteral("__events.mousedown[%1]");
// Page-side counters of contextmenu events, indexed the same way.
const QString kMenuCount = QStringLiteral("__events.contextmenu[%1]");
// Prefix of the log line for a traced link click; the text after it is the link's path and query.
const QString kTraceMark = QStringLiteral("单击事件:");

// Stands in for the system's default browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every address handed to the default browser, in order; tests compare its size before and
    // after a request.
    QList<QUrl> m_urls;
public Q_SLOTS:
    // setUrlHandler names this slot as the string "Open", so a rename must change both.
    void Open(const QUrl& url) { m_urls << url; }
};

class GameViewTest : public DemoPlatformSuite
{
protected:
    void SetUp() override
    {
        // A fixed size, so the point (450, 300) that the tests click lies on the page's canvas.
        m_view.resize(900, 600);
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        ASSERT_TRUE(LoadAndWait(m_view, GameUrl()));
        // The input widget exists only once the page is loaded, and every test sends its input to
        // it.
        ASSERT_NE(Input(), nullptr);
        // No test starts a real browser: the default browser is a catcher.
        for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")})
            QDesktopServices::setUrlHandler(scheme, &m_browser, "Open");
    }

    void TearDown() override
    {
        // Without this, later tests would still send addresses to a catcher that died with this
        // fixture.
        for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // Fetched for every use: WebEngine replaces it after a renderer restart.
    QWidget* Input() { return PageInputWidget(m_view); }

    QUrl GameUrl() const { return QUrl(s_platform->Url(kGamePath)); }
    QWebEnginePage* Page() const { return m_view.page(); }

    // A left click that the page counts, so that every input sent before it
    // has been through the page when this returns.
    bool LeftClickCounted(const QPoint& pos)
    {
        // Waiting for the count to rise strictly above its value before the click, e.g. from 3 to
        // more than 3, works however many presses earlier steps left.
        const int before = PageCount(Page(), kPressCount.arg(0));
        QTest::mouseClick(Input(), Qt::LeftButton, {}, pos);
        return WaitForScript(Page(), kPressCount.arg(0) + QStringLiteral(" > %1").arg(before));
    }

    CMyHtmlView m_view;
    UrlCatcher m_browser;
};

// Left presses reach the page and are announced; right ones are neither.
TEST_F(GameViewTest, RightButtonNeverReachesThePageAndOpensNoMenu)
{
    // Counts leftPressInPage signals, which only left presses should raise.
    QSignalSpy announced(&m_view, &CMyHtmlView::leftPressInPage);
    const QPoint centre(450, 300);
    ASSERT_TRUE(LeftClickCounted(centre));
    EXPECT_EQ(announced.size(), 1);

    QTest::mouseClick(Input(), Qt::RightButton, {}, centre);
    QTest::mouseDClick(Input(), Qt::RightButton, {}, centre);
    // Neither the single nor the double right click may open a popup of any kind.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // Right presses sent before this click would have been counted by the time it is, so the zeros
    // below mean they never reached the page.
    ASSERT_TRUE(LeftClickCounted(centre));
    EXPECT_EQ(announced.size(), 2);
    EXPECT_EQ(PageCount(Page(), kPressCount.arg(2)), 0);
    EXPECT_EQ(PageCount(Page(), kMenuCount.arg(2)), 0);
    // Nor may the view have made a QMenu child of its own.
    EXPECT_EQ(m_view.findChild<QMenu*>(), nullptr);
}

TEST_F(GameViewTest, PageScriptsReachNoNativeObject)
{
    // Scripts see neither a qt object nor QWebChannel.
    EXPECT_EQ(EvalJs(Page(), QStringLiteral("typeof qt")).toString(), QStringLiteral("undefined"));
    EXPECT_EQ(EvalJs(Page(), QStringLiteral("typeof QWebChannel")).toString(), QStringLiteral("undefined"));
}

TEST_F(GameViewTest, LinkClicksAreTracedOnceAndOutsideClicksNot)
{
    LogCapture log("velquin.gameview");
    // Outside any link first: the canvas.
    ASSERT_TRUE(LeftClickCounted(QPoint(450, 300)));
    // Text inside the link: the <span> in <a id="official">.
    const QPoint linkText = ElementCentre(Page(), QStringLiteral("#official span"));
    // The spy exists before the click, so the load the link starts cannot finish unnoticed.
    QSignalSpy loaded(Page(), &QWebEnginePage::loadFinished);
    QTest::mouseClick(Input(), Qt::LeftButton, {}, linkText);

    // Tracing happens on the click itself, before the linked page has loaded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.LinesContaining(kTraceMark).isEmpty(); }, kPageTimeoutMs));
    // The link still works: the official site loads.
    ASSERT_TRUE(loaded.wait(kPageTimeoutMs));
    EXPECT_TRUE(Page()->url().path().startsWith(QStringLiteral("/html/solvane/")));
    // Exactly one line: the canvas click made none, and the click on the span inside the link
    // traced the link's own path.
    EXPECT_EQ(log.LinesContaining(kTraceMark), QStringList{kTraceMark + QStringLiteral("/html/solvane/")});
}

TEST_F(GameViewTest, TracingWorksAgainAfterReload)
{
    LogCapture log("velquin.gameview");
    // Each reload must set tracing up again, so after round n there must be exactly n trace lines.
    for (int round = 1; round <= 2; ++round) {
        QSignalSpy loaded(Page(), &QWebEnginePage::loadFinished);
        m_view.reload();
        ASSERT_TRUE(loaded.wait(kPageTimeoutMs));
        // The pay link opens no page in the view; it only has to be traced.
        QTest::mouseClick(Input(), Qt::LeftButton, {}, ElementCentre(Page(), "#pay"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return log.LinesContaining(kTraceMark).size() == round; }, kPageTimeoutMs))
            << "round " << round;
    }
    // The trace keeps the link's query as well as its path.
    EXPECT_EQ(log.LinesContaining(kTraceMark).constLast(), kTraceMark + QStringLiteral("/link/pay?gid=sv"));
}

TEST_F(GameViewTest, NewWindowsThePlayerAsksForGoToTheDefaultBrowser)
{
    LogCapture log("velquin.gameview");
    UrlCatcher& browser = m_browser;
    // Compared at the end: no request may make a window of its own.
    const int windowsBefore = QApplication::topLevelWidgets().size();
    const QString site = s_platform->Url(QStringLiteral("/html/solvane/"));
    const struct
    {
        const char* name;
        std::function<void()> ask;
        // Empty for a request that must reach the catcher.
        QString logged; // the debug line of a request that is not followed
    } cases[] = {
        {"a target=_blank link the player clicks",
         [&] { QTest::mouseClick(Input(), Qt::LeftButton, {}, ElementCentre(Page(), "#pay")); }, QString()},
        {"a script's window.open, no click",
         [&] { EvalJs(Page(), QStringLiteral("window.open('%1'); true").arg(site)); },
         QStringLiteral("dropped")},
        {"a timer's window.open",
         [&] {
             EvalJs(Page(),
                    QStringLiteral("setTimeout(function () { window.open('%1'); }, 50); true").arg(site));
         },
         QStringLiteral("dropped")},
        {"a web address only",
         [&] { EvalJs(Page(), QStringLiteral("window.open('ftp://127.0.0.1/file'); true")); },
         QStringLiteral("refused")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts taken before each case, so each case checks only what it added.
        const qsizetype opened = browser.m_urls.size();
        const qsizetype lines = log.Lines().size();
        c.ask();
        if (c.logged.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return browser.m_urls.size() == opened + 1; }, kPageTimeoutMs));
            EXPECT_EQ(browser.m_urls.last(), QUrl(s_platform->Url(QStringLiteral("/link/pay?gid=sv"))));
        } else {
            // mid(lines) looks only at lines written during this case, and exactly one must carry
            // the expected word.
            ASSERT_TRUE(QTest::qWaitFor([&] { return log.Lines().mid(lines).filter(c.logged).size() == 1; },
                                        kPageTimeoutMs));
            EXPECT_EQ(browser.m_urls.size(), opened);
        }
    }
    // No request navigated the view away from the game.
    EXPECT_EQ(Page()->url(), GameUrl());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
}

TEST_F(GameViewTest, RecoversWhenTheRendererDies)
{
    LogCapture log("velquin.gameview");
    EvalJs(Page(), QStringLiteral("window.__beforeCrash = 1"));
    QSignalSpy ended(Page(), &QWebEnginePage::renderProcessTerminated);
    QSignalSpy loaded(Page(), &QWebEnginePage::loadFinished);
    m_view.load(QUrl(QStringLiteral("chrome://crash")));
    ASSERT_TRUE(ended.wait(kPageTimeoutMs));
    // The load that fails with the crash is skipped; only a later successful load counts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty() && loaded.last().value(0).toBool(); },
                                kPageTimeoutMs));

    EXPECT_FALSE(log.LinesContaining(QStringLiteral("renderer process ended")).isEmpty());
    // Recovery loads the game address again, not the crash address.
    EXPECT_EQ(Page()->url(), GameUrl());
    // A fresh game document that takes input again.
    EXPECT_EQ(EvalJs(Page(), QStringLiteral("typeof window.__beforeCrash")).toString(),
              QStringLiteral("undefined"));
    // The new renderer's input widget takes clicks, so Input must be fetched again here.
    EXPECT_TRUE(LeftClickCounted(QPoint(450, 300)));
}
} // namespace

#include "GameViewTest.moc"
