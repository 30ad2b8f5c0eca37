#include "ScriptedHttpServer.h"
#include "TestEnvironment.h"
#include "TestKey.h"
#include "UpdateSigner.h"
#include "app/FileUtils.h"
#include "app/Texts.h"
#include "app/UpdateLog.h"
#include "platform/Paths.h"
#include "update/CUpdateModule.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The check compares against the running program's version: this one's.
__attribute__((used, section(".fileversion"))) static const char kFileVersion[] = "1.0.0.9";

namespace {
using Route = ScriptedHttpServer::Route;
const QString kQuery = QStringLiteral("clientversion2.php?g=sv&p=VELT&v=");
const QString kSeparator = QStringLiteral("=====================");

const TestKey& Key()
{
    static const TestKey key = TestKey::Generate();
    return key;
}

QByteArray Sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray Statement(const QByteArray& program, const QString& version = "1.0.1.0",
                     const QByteArray& pem = Key().privatePem)
{
    return UpdateSigner::MakeStatement(version, program.size(), Sha256Hex(program), pem);
}

QByteArray FakeProgram()
{
    return TestEnvironment::ReadFile(QStringLiteral(FAKE_PROGRAM));
}

QStringList LogLines()
{
    const QByteArray bytes = TestEnvironment::ReadFile(UpdateLogPath());
    QStringList lines =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
            .split("\r\n", Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.section('\t', 2);
    return lines;
}

QString CacheFile()
{
    return Paths::AppDataFolder() + QStringLiteral("/cache/VELTtmp");
}

QString HandOverNote()
{
    return TestEnvironment::Home() + QStringLiteral("/handover.txt");
}

bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
    }

    // Limits short enough that every hostile server is met within seconds.
    UpdateSettings Settings()
    {
        UpdateSettings settings;
        settings.limits.idleTimeoutMs = 2000;
        settings.limits.slowWindowMs = 3000;
        settings.limits.maxProgramBytes = 1 << 20;
        settings.publicKeyBase64 = Key().publicBase64;
        settings.exitProcess = [this] { m_exited = true; };
        return settings;
    }

    // Runs a whole check against `server`; true when it ended (finished or exit).
    bool RunCheck(ScriptedHttpServer& server, const UpdateSettings& settings, const QString& base = {})
    {
        m_exited = false;
        m_finished = false;
        CUpdateModule module(Texts::Text(Texts::UpdateCacheName), Texts::Text(Texts::PlatformFolder),
                             settings);
        QObject::connect(&module, &CUpdateModule::finished, [this] { m_finished = true; });
        module.Start(base.isEmpty() ? server.Url("") : base, kQuery);
        return WaitFor([this] { return m_finished || m_exited; });
    }

    // The version interface offers /prog with its statement /prog.sig.
    static void Offer(ScriptedHttpServer& server, const Route& program, const QByteArray& statement)
    {
        server.Set("/clientversion2.php", ScriptedHttpServer::Text(server.Url("/prog").toUtf8()));
        server.Set("/prog", program);
        if (!statement.isNull())
            server.Set("/prog.sig", ScriptedHttpServer::Text(statement));
    }

    bool m_exited = false;
    bool m_finished = false;
};
} // namespace

TEST_F(UpdateCheckTest, VersionAnswersAndTheirLogLines)
{
    ScriptedHttpServer server;
    const QString start = server.Url("") + "\\" + kQuery + "1.0.0.9";
    const QString status200 = "Http QueryInfoStatusCode:200";
    const QString prog = server.Url("/prog");
    const QStringList noUpdate = {"Finish Update.", kSeparator};
    const QStringList notWeb = {"Update refused: the download URL is not http or https", "Finish Update.",
                                kSeparator};
    const QByteArray longUrl = (prog + "?" + QString(1023 - prog.size() - 1, 'a')).toUtf8();
    struct Case
    {
        const char* name;
        Route answer;
        QStringList lines; // after the start line
    };
    auto never = ScriptedHttpServer::Text("");
    never.mode = Route::Body::NeverAnswer;
    const Case cases[] = {
        {"zero", ScriptedHttpServer::Text("0"),
         QStringList{status200, "Server response check version msg:0"} + noUpdate},
        {"minus one", ScriptedHttpServer::Text("-1"),
         QStringList{status200, "Server response check version msg:-1"} + noUpdate},
        {"empty", ScriptedHttpServer::Text(""),
         QStringList{status200, "Server response check version msg:"} + noUpdate},
        {"six characters, negative", ScriptedHttpServer::Text("-12345"),
         QStringList{status200, "Server response check version msg:-12345"} + noUpdate},
        {"six characters, a number", ScriptedHttpServer::Text("123456"),
         QStringList{status200, "Server response check version msg:123456"} + notWeb},
        {"not http", ScriptedHttpServer::Text("ftp://127.0.0.1/prog"),
         QStringList{status200, "Server response check version msg:ftp://127.0.0.1/prog"} + notWeb},
        {"404", ScriptedHttpServer::Text("http://127.0.0.1/error-page", 404),
         QStringList{"Http QueryInfoStatusCode:404", "Server response check version msg:"} + noUpdate},
        {"500", ScriptedHttpServer::Text("http://127.0.0.1/error-page", 500),
         QStringList{"Http QueryInfoStatusCode:500", "Server response check version msg:"} + noUpdate},
        {"1024 bytes", ScriptedHttpServer::Text(QByteArray(1024, 'a')),
         QStringList{status200, "Update refused: answer longer than 1023 bytes",
                     "Server response check version msg:"} +
             noUpdate},
        {"never answers", never,
         QStringList{"Try Download File Exception", "No data received for 2 s",
                     "Server response check version msg:"} +
             noUpdate},
        // An offered URL keeps its line break in the log; the request goes to the
        // address without it (here a missing program, so the check stops there).
        {"URL ending in a line break",
         ScriptedHttpServer::Text((prog + "\n").toUtf8()),
         {status200, "Server response check version msg:" + prog + "\n", "ExcuUpdate,URL=" + prog + "\n",
          "Http QueryInfoStatusCode:404"}},
        {"1023 bytes",
         ScriptedHttpServer::Text(longUrl),
         {status200, "Server response check version msg:" + longUrl, "ExcuUpdate,URL=" + longUrl,
          "Http QueryInfoStatusCode:404"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
        server.Set("/clientversion2.php", c.answer);
        ASSERT_TRUE(RunCheck(server, Settings()));
        EXPECT_TRUE(m_finished);
        EXPECT_EQ(LogLines(), QStringList{start} + c.lines);
        EXPECT_FALSE(QFileInfo::exists(CacheFile()));
    }
    // One slash between base and path, whether or not the base ends in one.
    server.Set("/clientversion2.php", ScriptedHttpServer::Text("0"));
    ASSERT_TRUE(RunCheck(server, Settings(), server.Url("/")));
    EXPECT_EQ(server.Requests().last(), "/clientversion2.php?g=sv&p=VELT&v=1.0.0.9");
    EXPECT_EQ(server.Requests().first(), "/clientversion2.php?g=sv&p=VELT&v=1.0.0.9");
}

TEST_F(UpdateCheckTest, VerifiedUpdateHandsOverAndEnds)
{
    ScriptedHttpServer server;
    const QByteArray program = FakeProgram();
    ASSERT_FALSE(program.isEmpty());
    Offer(server, ScriptedHttpServer::Text(program), Statement(program));
    // A line break after the address, as many servers send it.
    server.Set("/clientversion2.php", ScriptedHttpServer::Text((server.Url("/prog") + "\n").toUtf8()));
    ASSERT_TRUE(RunCheck(server, Settings()));
    EXPECT_TRUE(m_exited);

    const QString target = Paths::AppDataFolder() + "/VELT/" + QFileInfo(Paths::OwnProgramPath()).fileName();
    ASSERT_TRUE(WaitFor([] { return QFileInfo::exists(HandOverNote()); }));
    EXPECT_EQ(TestEnvironment::ReadFile(HandOverNote()), "-d " + target.toUtf8());
    EXPECT_TRUE(QFileInfo(CacheFile()).isExecutable());
    QString md5;
    GetFileMd5Text(CacheFile(), md5);
    const QString url = server.Url("/prog");
    EXPECT_EQ(LogLines(),
              (QStringList{server.Url("") + "\\" + kQuery + "1.0.0.9", "Http QueryInfoStatusCode:200",
                           "Server response check version msg:" + url + "\n", "ExcuUpdate,URL=" + url + "\n",
                           "Http QueryInfoStatusCode:200", QString("Content length:%1").arg(program.size()),
                           QString("Finish download,file size=%1").arg(program.size()),
                           "Finish download,file md5=" + md5, "Http QueryInfoStatusCode:200",
                           "Update statement verified,version=1.0.1.0"}));
}

TEST_F(UpdateCheckTest, HostileServersNeverLeadToAHandOver)
{
    const QByteArray program = FakeProgram();
    const TestKey other = TestKey::Generate();
    QByteArray badSignature = Statement(program);
    const qsizetype at = badSignature.indexOf("signature=") + 20;
    badSignature[at] = badSignature[at] == 'A' ? 'B' : 'A';
    QByteArray tampered = program;
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 1);

    struct Case
    {
        const char* name;
        std::function<void(ScriptedHttpServer&)> serve;
        QString line; // the last log line begins so
        std::function<void(UpdateSettings&)> tune = {};
    };
    const auto whole = [](const QByteArray& body) { return ScriptedHttpServer::Text(body); };
    const auto withLength = [](Route route, qint64 length) {
        route.contentLength = length;
        return route;
    };
    const auto mode = [](Route::Body body, int dripBytes = 0, int dripMs = 0) {
        Route route = ScriptedHttpServer::Text(QByteArray(1000, 'x'));
        route.mode = body;
        route.dripBytes = dripBytes;
        route.dripMs = dripMs;
        return route;
    };
    const Case cases[] = {
        {"missing statement", [&](auto& s) { Offer(s, whole(program), QByteArray()); },
         "Update refused: no update statement"},
        {"bad signature", [&](auto& s) { Offer(s, whole(program), badSignature); },
         "Update refused: bad signature"},
        {"signed by another key",
         [&](auto& s) { Offer(s, whole(program), Statement(program, "1.0.1.0", other.privatePem)); },
         "Update refused: bad signature"},
        {"body changed after signing", [&](auto& s) { Offer(s, whole(tampered), Statement(program)); },
         "Update refused: SHA-256 differs"},
        {"same version", [&](auto& s) { Offer(s, whole(program), Statement(program, "1.0.0.9")); },
         "Update refused: version 1.0.0.9 is not newer than 1.0.0.9"},
        {"older version", [&](auto& s) { Offer(s, whole(program), Statement(program, "1.0.0.8")); },
         "Update refused: version 1.0.0.8 is not newer than 1.0.0.9"},
        {"program of another version",
         [&](auto& s) { Offer(s, whole(program), Statement(program, "1.0.2.0")); },
         "Update refused: program version 1.0.1.0 differs from the signed 1.0.2.0"},
        {"size mismatch",
         [&](auto& s) {
             Offer(s, whole(program),
                   UpdateSigner::MakeStatement("1.0.1.0", program.size() + 1, Sha256Hex(program),
                                               Key().privatePem));
         },
         "Update refused: size"},
        {"malformed statement", [&](auto& s) { Offer(s, whole(program), "version=1.0.1.0\n"); },
         "Update refused: malformed update statement"},
        {"statement over 4 KiB",
         [&](auto& s) { Offer(s, whole(program), Statement(program) + QByteArray(4096, '\n')); },
         "Update refused: update statement longer than 4096 bytes"},
        {"no key built in", [&](auto& s) { Offer(s, whole(program), Statement(program)); },
         "Update refused: no update key is built in", [](UpdateSettings& u) { u.publicKeyBase64.clear(); }},
        {"download status 500",
         [&](auto& s) { Offer(s, ScriptedHttpServer::Text(program, 500), Statement(program)); },
         "Http QueryInfoStatusCode:500"},
        {"Content-Length missing",
         [&](auto& s) { Offer(s, withLength(whole(program), -2), Statement(program)); },
         "ERROR!Before download dwFileSize == dwToatlSize,exit"},
        // HTTP framing ends the body at its length; the statement catches the rest.
        {"body longer than announced",
         [&](auto& s) { Offer(s, withLength(whole(program), 1000), Statement(program)); },
         "Update refused: size 1000 differs"},
        {"body shorter than announced",
         [&](auto& s) { Offer(s, withLength(whole(program), program.size() + 10), Statement(program)); },
         "Try Download File Exception"},
        {"Content-Length over the cap",
         [&](auto& s) { Offer(s, withLength(whole(program), 2 << 20), Statement(program)); },
         "Update refused: Content length over the limit of 1048576 bytes"},
        {"endless body",
         [&](auto& s) { Offer(s, withLength(mode(Route::Body::Endless), 512 << 10), Statement(program)); },
         "Update refused: size 524288 differs"},
        {"endless body without length",
         [&](auto& s) { Offer(s, withLength(mode(Route::Body::Endless), -2), Statement(program)); },
         "ERROR!Before download dwFileSize == dwToatlSize,exit"},
        {"accepts and never answers",
         [&](auto& s) { Offer(s, mode(Route::Body::NeverAnswer), Statement(program)); },
         "No data received for 2 s"},
        {"slow drip",
         [&](auto& s) {
             Offer(s, withLength(mode(Route::Body::Drip, 60, 200), 1 << 20), Statement(program));
         },
         "Transfer slower than 1024 bytes/s for 3 s"},
        {"redirect loop",
         [&](auto& s) {
             Route loop = ScriptedHttpServer::Text("", 302);
             loop.location = s.Url("/prog").toUtf8();
             Offer(s, loop, Statement(program));
         },
         "Try Download File Exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
        ScriptedHttpServer server;
        c.serve(server);
        UpdateSettings settings = Settings();
        if (c.tune)
            c.tune(settings);
        ASSERT_TRUE(RunCheck(server, settings));
        EXPECT_TRUE(m_finished);
        EXPECT_FALSE(m_exited);
        const QStringList lines = LogLines();
        ASSERT_FALSE(lines.isEmpty());
        // Exceptions log their message after the marker line.
        const bool found =
            lines.last().startsWith(c.line) || lines.value(lines.size() - 2).startsWith(c.line);
        EXPECT_TRUE(found) << lines.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(CacheFile()));
        EXPECT_FALSE(QFileInfo::exists(HandOverNote()));
    }
}

TEST_F(UpdateCheckTest, CancelAndAbandonRemoveTheDownload)
{
    ScriptedHttpServer server;
    Route drip = ScriptedHttpServer::Text(QByteArray(100000, 'x'));
    drip.mode = Route::Body::Drip;
    drip.dripBytes = 4000;
    drip.dripMs = 50;
    Offer(server, drip, QByteArray());

    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "abandon");
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
        auto module = std::make_unique<CUpdateModule>(Texts::Text(Texts::UpdateCacheName),
                                                      Texts::Text(Texts::PlatformFolder), Settings());
        bool finished = false;
        qint64 received = 0;
        QObject::connect(module.get(), &CUpdateModule::finished, [&] { finished = true; });
        QObject::connect(module.get(), &CUpdateModule::progress,
                         [&](qint64 bytes, qint64) { received = bytes; });
        module->Start(server.Url(""), kQuery);
        ASSERT_TRUE(WaitFor([&] { return received > 0; }));
        EXPECT_TRUE(QFileInfo::exists(CacheFile()));
        if (cancel) {
            module->Cancel();
            EXPECT_TRUE(finished);
            EXPECT_EQ(LogLines().last(), "Update cancelled by the player");
        } else {
            module.reset();
            EXPECT_EQ(LogLines().last(), "Update abandoned: the login window closed");
        }
        EXPECT_FALSE(QFileInfo::exists(CacheFile()));
    }
}
