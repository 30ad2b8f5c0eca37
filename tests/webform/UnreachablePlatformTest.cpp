/*
 * Opens the login dialog and the game view while nothing listens on the platform's port. Each must
 * show the client's own offline page, in sight, in Chinese and without scrolling, read through
 * RunScript. A WebFormTestServer then starts on that same port, and the view must load the
 * requested path by itself, sending Accept-Language zh-CN. For the login dialog, m_bUpdateStarted
 * must stay false until that page loads and turn true after.
 */
#include "WebFormTestServer.h"

#include "game/CMyHtmlView.h"
#include "login/CVelquinDlg.h"
#include "login/WebFormLogin.h"

#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
constexpr int kTimeoutMs = 30000;

QVariant RunScript(QWebEnginePage* page, const QString& script)
{
    // The callback owns a share of the result, so an answer after the wait gives up still writes
    // to live memory; on timeout the QVariant is invalid.
    auto result = std::make_shared<std::pair<bool, QVariant>>();
    page->runJavaScript(script, [result](const QVariant& value) { *result = {true, value}; });
    (void)QTest::qWaitFor([&] { return result->first; }, kTimeoutMs);
    return result->second;
}

// A port of 127.0.0.1 on which nothing listens, for now.
quint16 ClosedPort()
{
    // Port 0 lets the system choose; the listening socket closes when server is destroyed on
    // return.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

struct OpenView
{
    // page is read after the view exists; shown is each case's own test of being in sight; owner
    // keeps the widget alive for the case.
    std::function<QWebEnginePage*()> page;
    std::function<bool()> shown; // whatever the view shows is in sight
    std::shared_ptr<QObject> owner;
};

// A platform that is down when the client starts shows the client's own page
// (Chinese, a 重试 button, no scroll bar) in place of the engine's, and the
// page asked for once the platform is back, without the player doing anything.
TEST(UnreachablePlatformTest, DownAtStartShowsOwnPageAndGoesOnOnceBack)
{
    qunsetenv("PULSE_SERVER");
    const struct
    {
        const char* name;
        QString path;
        std::function<OpenView(const QString& base)> open;
    } cases[] = {
        {"login window", QStringLiteral("/guest/c/sv/login.php"),
         [](const QString&) {
             auto dlg = std::make_shared<CVelquinDlg>();
             dlg->show();
             return OpenView{[dlg] { return dlg->WebForm()->GetWebBrowser()->page(); },
                             [dlg] { return dlg->WebForm()->IsPageInSight(); }, dlg};
         }},
        {"game view", QStringLiteral("/sv/game.php"),
         [](const QString& base) {
             auto view = std::make_shared<CMyHtmlView>();
             view->resize(800, 500);
             view->show();
             view->load(QUrl(base + QStringLiteral("/sv/game.php?mode=clientwindow&token=once")));
             return OpenView{[view] { return view->page(); }, [view] { return view->isVisible(); }, view};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const quint16 port = ClosedPort();
        ASSERT_NE(port, 0);
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        // Set before the view is opened, so it is in place for whatever the view reads at start.
        qputenv("VELQUIN_WEB_BASE", base.toUtf8());
        const OpenView view = c.open(base);
        QWebEnginePage* page = view.page();

        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The || {} makes the lookup yield undefined instead of throwing while the offline
                // page has not appeared.
                return RunScript(page, QStringLiteral("(document.getElementById('retry') || {}).textContent"))
                           .toString() == QStringLiteral("重试");
            },
            kTimeoutMs));
        EXPECT_TRUE(view.shown());
        EXPECT_TRUE(
            RunScript(page, QStringLiteral("document.body.innerText")).toString().contains("无法连接"));
        // No scroll bar: the document's full size fits within the window's inner size.
        EXPECT_TRUE(RunScript(page, QStringLiteral("document.documentElement.scrollHeight <= innerHeight && "
                                                   "document.documentElement.scrollWidth <= innerWidth"))
                        .toBool());
        EXPECT_EQ(RunScript(page, QStringLiteral("navigator.language")).toString(), QStringLiteral("zh-CN"));
        if (auto* dlg = dynamic_cast<CVelquinDlg*>(view.owner.get())) {
            EXPECT_FALSE(dlg->WebForm()->m_bUpdateStarted); // not before the login page itself
        }

        WebFormTestServer platform;
        platform.AddPage(c.path, "<html><head><title>back</title></head><body>back</body></html>");
        // The server takes over the closed port, so the same base address now answers.
        ASSERT_TRUE(platform.Start(port));
        // Reaching the stub's title shows the view tried again on its own; no click is made.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->title() == QStringLiteral("back"); }, kTimeoutMs));
        EXPECT_EQ(page->url().path(), c.path);
        EXPECT_TRUE(platform.HeadersOf(c.path).contains("Accept-Language: zh-CN"))
            << platform.HeadersOf(c.path).toStdString();
        if (auto* dlg = dynamic_cast<CVelquinDlg*>(view.owner.get())) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->WebForm()->m_bUpdateStarted; }, kTimeoutMs));
        }
    }
}
} // namespace
