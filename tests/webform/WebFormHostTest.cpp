/*
 * Tests CWebBrowserBase through RecordingForm, which logs each OnBeforeNavigate and
 * OnDocumentComplete call into a Calls record and cancels any address containing "blocked". A form
 * must be activated in place against a host widget before its view shows. NavigateTo then loads
 * pages from a local WebFormTestServer whose pages are built in SetUp. The tests check view
 * placement and hiding, and where the web profile stores data. They also check that the
 * before-hook sees frames and script navigation while cancelled requests never reach the server,
 * that deleted forms stay silent, and that a killed renderer is logged once and its page reloaded.
 */
#include "WebFormTestServer.h"
#include "app/DataFolder.h"
#include "webform/CWebBrowserBase.h"

#include <QDir>
#include <QWebEngineProfile>

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

namespace {
// Addresses in call order, one list per hook; tests compare copies taken at a given moment.
struct Calls
{
    QStringList before;
    QStringList complete;
};

// Records both hooks; refuses every address containing "blocked".
class RecordingForm : public CWebBrowserBase
{
public:
    RecordingForm(QWidget* host, Calls* calls) : CWebBrowserBase(host), m_calls(calls) {}
    void OnBeforeNavigate(const QString& url, bool* cancel) override
    {
        m_calls->before << url;
        // Setting *cancel stops the navigation; the server's request log confirms it never went
        // out.
        if (url.contains(QStringLiteral("blocked")))
            *cancel = true;
    }
    void OnDocumentComplete(const QString& url) override { m_calls->complete << url; }

private:
    Calls* m_calls;
};

bool WaitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 20000);
}

class WebFormHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server.AddPage(QStringLiteral("/plain"), "<html><body><input id='f'></body></html>");
        m_server.AddPage(QStringLiteral("/inner"), "<html><body>inner</body></html>");
        // One frame is allowed and one refused, so the before-hook must see both frame addresses.
        m_server.AddPage(QStringLiteral("/frames"), "<html><body><iframe src='/inner'></iframe>"
                                                    "<iframe src='/blocked-frame'></iframe></body></html>");
        // Tries a refused address first; the later navigation proves the page went on.
        m_server.AddPage(QStringLiteral("/jump"),
                         "<html><body><script>"
                         "addEventListener('load', () => { location.href = '/blocked-main?x=1&y=%2F';"
                         " setTimeout(() => { location.href = '/done'; }, 300); });"
                         "</script></body></html>");
        m_server.AddPage(QStringLiteral("/done"), "<html><body>done</body></html>");
        // A path the server accepts but never answers, used to delete a form mid-load.
        m_server.AddHangingPath(QStringLiteral("/hang"));
        ASSERT_TRUE(m_server.Start());
        // An activated form with no browser rect set fills this host's rect.
        m_host.resize(400, 300);
    }

    WebFormTestServer m_server;
    QWidget m_host;
};

TEST_F(WebFormHostTest, ActivationPlacesTheViewAndTheRectangleShowsOrHidesIt)
{
    Calls calls;
    RecordingForm hostless(nullptr, &calls);
    // Without a host widget activation fails.
    EXPECT_FALSE(hostless.ActivateInPlace());

    RecordingForm whole(&m_host, &calls);
    ASSERT_TRUE(whole.ActivateInPlace());
    EXPECT_EQ(whole.GetWebBrowser()->parentWidget(), &m_host);
    EXPECT_EQ(whole.GetWebBrowser()->geometry(), m_host.rect());
    EXPECT_FALSE(whole.GetWebBrowser()->isHidden());

    RecordingForm form(&m_host, &calls);
    QWebEngineView* view = form.GetWebBrowser();
    const QRect stored(10, 12, 50, 40);
    EXPECT_TRUE(form.SetBrowserRect(stored)); // before activation: only remembered
    EXPECT_TRUE(view->isHidden());
    ASSERT_TRUE(form.ActivateInPlace());
    EXPECT_EQ(view->geometry(), stored);
    // Activating again still succeeds and leaves the form active.
    EXPECT_TRUE(form.ActivateInPlace());
    EXPECT_TRUE(form.m_bInPlaceActive);

    // An empty rectangle hides the page and is stored as empty.
    EXPECT_TRUE(form.SetBrowserRect(QRect(0, 0, 0, 0)));
    EXPECT_FALSE(form.IsPageInSight());
    EXPECT_TRUE(form.m_rcBrowser.isEmpty());
    // Corner points are inclusive, so this rect is 619 by 380 pixels: 634-16+1 and 397-18+1.
    const QRect page(QPoint(16, 18), QPoint(634, 397));
    EXPECT_TRUE(form.SetBrowserRect(page));
    EXPECT_TRUE(form.IsPageInSight());
    EXPECT_EQ(view->geometry(), page);
    EXPECT_EQ(form.m_rcBrowser, page);
}

// Cookies live in the data folder, and nothing is left beside it; the HTTP
// cache lives in the XDG cache folder.
TEST_F(WebFormHostTest, WebProfileKeepsEverythingInTheDataFolder)
{
    Calls calls;
    RecordingForm form(&m_host, &calls);
    ASSERT_TRUE(form.ActivateInPlace());
    ASSERT_TRUE(form.NavigateTo(m_server.Url(QStringLiteral("/plain"))));
    // The profile is inspected only after a page has loaded through it.
    ASSERT_TRUE(WaitFor([&] { return !calls.complete.isEmpty(); }));
    QWebEngineProfile* profile = form.GetWebBrowser()->page()->profile();
    EXPECT_FALSE(profile->isOffTheRecord());
    EXPECT_TRUE(profile->persistentStoragePath().startsWith(GetDataFolder()));
    const QString cacheHome = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"));
    // Only the HTTP cache lives under XDG_CACHE_HOME, in a VELT folder.
    EXPECT_EQ(QDir(profile->cachePath()).absolutePath(), cacheHome + QStringLiteral("/VELT"));
    const QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    EXPECT_EQ(QDir(dataHome).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("VELT")});
}

TEST_F(WebFormHostTest, FramesAreSeenBeforeNavigationAndCancelledRequestsNeverLeave)
{
    Calls calls;
    RecordingForm form(&m_host, &calls);
    ASSERT_TRUE(form.ActivateInPlace());
    // No page is loaded yet, so there is no script window.
    EXPECT_EQ(form.GetScriptWindow(), nullptr);

    const QString url = m_server.Url(QStringLiteral("/frames"));
    ASSERT_TRUE(form.NavigateTo(url));
    EXPECT_EQ(form.GetCurrentUrl(), url);
    ASSERT_TRUE(WaitFor([&] { return !calls.complete.isEmpty(); }));
    EXPECT_EQ(calls.complete, QStringList{url}); // one call for the page with its frames
    // After completion the script window is the view's page.
    EXPECT_EQ(form.GetScriptWindow(), form.GetWebBrowser()->page());
    EXPECT_TRUE(calls.before.contains(url));
    EXPECT_TRUE(calls.before.contains(m_server.Url(QStringLiteral("/inner"))));
    EXPECT_TRUE(calls.before.contains(m_server.Url(QStringLiteral("/blocked-frame"))));
    EXPECT_TRUE(m_server.WasRequested(QStringLiteral("/inner")));
    // The refused frame's request never reached the server.
    EXPECT_FALSE(m_server.WasRequested(QStringLiteral("blocked")));

    ASSERT_TRUE(form.NavigateTo(m_server.Url(QStringLiteral("/jump"))));
    ASSERT_TRUE(WaitFor([&] { return calls.complete.contains(m_server.Url(QStringLiteral("/done"))); }));
    // The exact address, query untouched, reached the hook; the server never saw it.
    EXPECT_TRUE(calls.before.contains(m_server.Url(QStringLiteral("/blocked-main?x=1&y=%2F"))));
    EXPECT_FALSE(m_server.WasRequested(QStringLiteral("blocked")));
    // The current address stays the one given to NavigateTo, even though the page's own script
    // went on to /done.
    EXPECT_EQ(form.GetCurrentUrl(), m_server.Url(QStringLiteral("/jump")));
}

TEST_F(WebFormHostTest, DeletedFormGetsNoMoreCallbacks)
{
    Calls deletedCalls;
    Calls liveCalls;
    auto doomed = std::make_unique<RecordingForm>(&m_host, &deletedCalls);
    RecordingForm live(&m_host, &liveCalls);
    doomed->ActivateInPlace();
    live.ActivateInPlace();
    doomed->NavigateTo(m_server.Url(QStringLiteral("/jump")));
    live.NavigateTo(m_server.Url(QStringLiteral("/jump")));
    // Waits for doomed's first page, so its later navigation to /done is still pending when it is
    // deleted.
    ASSERT_TRUE(WaitFor([&] { return !deletedCalls.complete.isEmpty(); }));

    // A copy of doomed's calls so far; any later entry would come from a callback after deletion.
    const Calls before = deletedCalls;
    doomed.reset();
    // live loads the same page, so once it reaches /done, doomed's timed navigation would have
    // fired too.
    ASSERT_TRUE(WaitFor([&] { return liveCalls.complete.contains(m_server.Url(QStringLiteral("/done"))); }));
    EXPECT_EQ(deletedCalls.before, before.before);
    EXPECT_EQ(deletedCalls.complete, before.complete);

    // Deleting a form whose page is still waiting for its server is just as quiet.
    auto waiting = std::make_unique<RecordingForm>(&m_host, &deletedCalls);
    waiting->NavigateTo(m_server.Url(QStringLiteral("/hang")));
    // Deletion comes only once the request is at the server, so the load is truly pending.
    ASSERT_TRUE(WaitFor([&] { return m_server.WasRequested(QStringLiteral("/hang")); }));
    const Calls whileWaiting = deletedCalls;
    ASSERT_TRUE(whileWaiting.before.contains(m_server.Url(QStringLiteral("/hang"))));
    waiting.reset();
    live.NavigateTo(m_server.Url(QStringLiteral("/plain")));
    ASSERT_TRUE(WaitFor([&] { return liveCalls.complete.contains(m_server.Url(QStringLiteral("/plain"))); }));
    // The abandoned load ends without a word to anyone: not its form, not another one.
    EXPECT_EQ(deletedCalls.before, whileWaiting.before);
    EXPECT_EQ(deletedCalls.complete, whileWaiting.complete);
    // Nothing of the abandoned load reaches the other form's hooks either.
    EXPECT_FALSE(liveCalls.before.contains(m_server.Url(QStringLiteral("/hang"))));
    EXPECT_FALSE(liveCalls.complete.contains(m_server.Url(QStringLiteral("/hang"))));
}

// Global because a Qt message handler is a plain function and cannot capture state.
QStringList g_warnings;
void CollectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only warnings in the velquin.webform category are kept; other messages are dropped, not
    // forwarded.
    if (type == QtWarningMsg && QByteArray(context.category) == "velquin.webform")
        g_warnings << message;
}

TEST_F(WebFormHostTest, DeadRendererIsLoggedAndThePageReloaded)
{
    Calls calls;
    RecordingForm form(&m_host, &calls);
    form.ActivateInPlace();
    const QString url = m_server.Url(QStringLiteral("/plain"));
    form.NavigateTo(url);
    ASSERT_TRUE(WaitFor([&] { return calls.complete.size() == 1; }));
    QWebEnginePage* page = form.GetWebBrowser()->page();
    // Pid of the page's render process, which the test kills from outside.
    const qint64 pid = page->renderProcessPid();
    ASSERT_GT(pid, 0);

    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
    // SIGKILL ends the renderer at once, with no chance to exit cleanly.
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    const bool reloaded = WaitFor([&] { return calls.complete.size() == 2; });
    // The handler is restored before any ASSERT, since a failing ASSERT returns early and would
    // leave it installed.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(calls.complete.last(), url);
    // Exactly one warning for the one dead renderer.
    EXPECT_EQ(g_warnings.size(), 1);
    // The reload ran in a new render process.
    EXPECT_NE(page->renderProcessPid(), pid);
}
} // namespace
