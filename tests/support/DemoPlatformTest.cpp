/*
 * Tests the demo platform over real HTTP on localhost, and its command line. Each DemoPlatformTest
 * starts a fresh platform in SetUp and fetches pages with Fetch, which waits for one reply without
 * following redirects. The checks cover page bodies and types, the version interface, game-code
 * redirects, the stderr request log, the listening address found in the /proc/net TCP tables,
 * serving while a slow page is open, and the exit codes for bad arguments or a busy port.
 */
#include "DemoPlatform.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {
// When Fetch times out, the defaults stay: status 0 and empty strings, so every status check on
// that answer fails.
struct Answer
{
    int status = 0;
    QString contentType;
    QString body;
    QString location;
};

Answer Fetch(QNetworkAccessManager& network, const QString& url)
{
    QNetworkRequest request{QUrl(url)};
    // The manual policy keeps a 302 as it is, so its status and Location header can be checked
    // instead of the page it points to.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The reply is owned here and deleted when Fetch returns, after its data has been copied into
    // the Answer.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // The reply may already be finished before the spy connects, and then no finished signal would
    // ever come; checking isFinished first avoids a useless 10 s wait.
    if (!reply->isFinished() && !finished.wait(10000))
        return {};
    // With no HTTP answer at all, the status attribute is invalid and toInt turns it into 0.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->header(QNetworkRequest::ContentTypeHeader).toString(), QString::fromUtf8(reply->readAll()),
            QString::fromUtf8(reply->rawHeader("Location"))};
}

// Local addresses (hex "address:port") of the listening TCP sockets on `port`.
QStringList ListeningAddresses(int port)
{
    QStringList addresses;
    // The port is written as upper-case hex padded to four digits: 8080 gives ":1F90" and 80 gives
    // ":0050".
    const QString portHex = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    // Both the IPv4 and the IPv6 table are read; a table that cannot be opened is skipped.
    for (const QString& table : {QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6")}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QStringList fields = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // fields[1] is the local "address:port" and fields[3] the socket state. The size check
            // drops the empty piece after the last newline, and the header line fails the port
            // match.
            if (fields.size() > 3 && fields[1].endsWith(portHex) && fields[3] == QLatin1String("0A"))
                addresses << fields[1];
        }
    }
    return addresses;
}

int PortOf(const QString& baseUrl)
{
    // QUrl::port gives -1 when the URL has no port.
    return QUrl(baseUrl).port();
}

class DemoPlatformTest : public ::testing::Test
{
protected:
    // Because this ASSERT sits in SetUp, a platform that does not start stops the test before its
    // body runs.
    void SetUp() override { ASSERT_TRUE(m_platform.Start()); }

    DemoPlatform m_platform;
    QNetworkAccessManager m_network;
};
} // namespace

TEST_F(DemoPlatformTest, ServesEveryPageOfThePlatform)
{
    struct Case
    {
        const char* path;
        int status;
        const char* contentType;
        QStringList contains;
    };
    // Each body must contain every listed fragment. The content type is compared as a prefix, so a
    // trailing charset parameter still matches.
    const Case cases[] = {
        {"/guest/c/sv/login.php",
         200,
         "text/html",
         {"登录", "value=\"demo\"", "value=\"demo123\"", "/guest/c/sv/play_gamecode.php?",
          "/sv/game.php?mode=clientwindow&server=1&token=", "619px", "/static/velt-logo.svg"}},
        {"/sv/game.php?mode=clientwindow&server=1&token=t",
         200,
         "text/html",
         {"requestAnimationFrame", "window.__events", "href=\"/html/solvane/\"", "target=\"_blank\"",
          "100vw"}},
        {"/link/pay?gid=sv", 200, "text/html", {"充值中心"}},
        {"/html/solvane/", 200, "text/html", {"Solvane 官方网站"}},
        {"/guest/c/sv/serverlist.php", 200, "text/html", {"id=\"closebtn\"", "client=pc", "play_gamecode"}},
        {"/static/velt-logo.svg", 200, "image/svg+xml", {"<svg"}},
        {"/test/iframe", 200, "text/html", {"<iframe"}},
        {"/no/such/page", 404, "text/html", {"页面不存在"}},
    };
    for (const Case& c : cases) {
        // Names the path in any failure reported inside this loop pass.
        SCOPED_TRACE(c.path);
        const Answer answer = Fetch(m_network, m_platform.Url(QString::fromUtf8(c.path)));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_TRUE(answer.contentType.startsWith(QString::fromUtf8(c.contentType)))
            << answer.contentType.toStdString();
        for (const QString& text : c.contains)
            EXPECT_TRUE(answer.body.contains(text)) << text.toStdString();
    }
}

TEST_F(DemoPlatformTest, VersionInterfaceOffersNoUpdate)
{
    // The client may join base and path with a doubled slash; both reach the interface.
    for (const char* path :
         {"/clientversion2.php?g=sv&p=VELT&v=1.0.0.9", "//clientversion2.php?g=sv&p=VELT&v="}) {
        SCOPED_TRACE(path);
        const Answer answer = Fetch(m_network, m_platform.Url(QString::fromUtf8(path)));
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(answer.contentType.startsWith(QStringLiteral("text/plain")));
        EXPECT_EQ(answer.body, QStringLiteral("0"));
    }
}

TEST_F(DemoPlatformTest, GameCodeLeadsToAClientWindowAddress)
{
    // In the third case the query decodes to server "1&x=y" and token "<script>". The expected
    // address falls back to server=1 and token=demo.
    const struct
    {
        const char* query;
        const char* location;
    } cases[] = {
        {"gid=sv&account=demo&token=abc123", "/sv/game.php?mode=clientwindow&server=1&token=abc123"},
        {"gid=sv&server=3&token=f00", "/sv/game.php?mode=clientwindow&server=3&token=f00"},
        // Values that are not plain are not echoed into the address.
        {"gid=sv&server=1%26x%3Dy&token=%3Cscript%3E", "/sv/game.php?mode=clientwindow&server=1&token=demo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const Answer answer =
            Fetch(m_network, m_platform.Url(QStringLiteral("/guest/c/sv/play_gamecode.php?") +
                                            QString::fromUtf8(c.query)));
        // The 302 is visible only because Fetch does not follow redirects.
        EXPECT_EQ(answer.status, 302);
        EXPECT_EQ(answer.location, QString::fromUtf8(c.location));
    }
}

TEST_F(DemoPlatformTest, LogsOneLinePerRequestInOrder)
{
    const QStringList paths = {QStringLiteral("/guest/c/sv/login.php"),
                               QStringLiteral("/clientversion2.php?g=sv&p=VELT&v=1.0.0.9"),
                               QStringLiteral("/link/pay?gid=sv"), QStringLiteral("/missing")};
    // Fetch waits for each reply before the next request starts, so the requests reach the
    // platform one after another and the log order is fixed.
    for (const QString& path : paths)
        Fetch(m_network, m_platform.Url(path));

    // Log lines arrive later over standard error, so the test waits for at least four before
    // comparing the whole list. qWaitFor also runs events, which lets the stderr signal deliver
    // them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_platform.RequestLog().size() >= paths.size(); }, 10000));
    EXPECT_EQ(m_platform.RequestLog(),
              QStringList({QStringLiteral("GET /guest/c/sv/login.php 200"),
                           QStringLiteral("GET /clientversion2.php?g=sv&p=VELT&v=1.0.0.9 200"),
                           QStringLiteral("GET /link/pay?gid=sv 200"), QStringLiteral("GET /missing 404")}));
    EXPECT_TRUE(m_platform.WaitForRequest(QStringLiteral("/link/pay")));
    // Every line starts with "GET /", so the count equals the total number of requests. A result
    // of 4 shows that no extra lines were logged.
    EXPECT_EQ(m_platform.CountRequests(QStringLiteral("GET /")), 4);
}

TEST_F(DemoPlatformTest, ListensOnLoopbackOnly)
{
    const QStringList addresses = ListeningAddresses(PortOf(m_platform.BaseUrl()));
    // A non-empty list keeps the loop below from passing when nothing is found.
    ASSERT_FALSE(addresses.isEmpty());
    for (const QString& address : addresses)
        EXPECT_TRUE(address.startsWith(QStringLiteral("0100007F:"))) << address.toStdString();
}

TEST_F(DemoPlatformTest, SlowPageHoldsNoOtherRequest)
{
    // The query asks the slow page to stay open for 120 seconds, far longer than the test runs.
    QNetworkRequest slowRequest{QUrl(m_platform.Url(QStringLiteral("/test/slow?seconds=120")))};
    std::unique_ptr<QNetworkReply> slow(m_network.get(slowRequest));
    QSignalSpy firstBytes(slow.get(), &QNetworkReply::readyRead);
    // The first bytes prove that the slow answer is already under way before the other requests
    // are sent.
    ASSERT_TRUE(firstBytes.wait(10000));
    EXPECT_TRUE(QString::fromUtf8(slow->readAll()).contains(QStringLiteral("页面仍在加载")));

    // A handful of ordinary requests while the slow page is still loading.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Fetch(m_network, m_platform.Url(QStringLiteral("/html/solvane/"))).status, 200);
    // The slow reply is still open after all four fetches, so they were served while it was held;
    // the abort then closes it.
    EXPECT_FALSE(slow->isFinished());
    slow->abort();
}

TEST(DemoPlatformProgramTest, RefusesBadArgumentsAndBusyPorts)
{
    // This first platform keeps its port bound, so the last case finds that port busy.
    DemoPlatform first;
    ASSERT_TRUE(first.Start());
    const QString busyPort = QString::number(PortOf(first.BaseUrl()));

    const struct
    {
        QStringList arguments;
        // The cases expect 2 for rejected arguments and 1 for a port already in use.
        int exitCode;
    } cases[] = {
        {{QStringLiteral("--host"), QStringLiteral("0.0.0.0")}, 2},
        {{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("0.0.0.0")},
         2},
        {{QStringLiteral("--port"), QStringLiteral("http")}, 2},
        {{QStringLiteral("--port"), QStringLiteral("70000")}, 2},
        {{QStringLiteral("--port")}, 2},
        {{QStringLiteral("--port"), busyPort}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        process.start(DemoPlatform::Program(), c.arguments);
        // A process that accepts its arguments and keeps running fails here after 10 s.
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        // Empty standard output means the process never printed a "listening on" line.
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
}
