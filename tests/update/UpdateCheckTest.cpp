/*
 * Drives CUpdateModule end to end against a ScriptedHttpServer on the loopback address. Each test
 * scripts the version answer, the program at /prog and its statement at /prog.sig, then spins the
 * event loop until the module finishes or calls the exitProcess hook. Afterwards it checks the
 * UTF-16 update log, the cache file and the note the offered program writes when it runs.
 * Settings() shortens the limits and turns exitProcess into a flag, so a hand-over ends no test
 * process.
 */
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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// Lets gtest print a QString in a failed expectation as quoted text.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The check compares against the running program's version: this one's.
__attribute__((used, section(".fileversion"))) static const char kFileVersion[] = "1.0.0.9";

namespace {
using Route = ScriptedHttpServer::Route;
const QString kQuery = QStringLiteral("clientversion2.php?g=sv&p=VELT&v=");
// The line a finished check writes last.
const QString kSeparator = QStringLiteral("=====================");

// Settings() takes its public key and Statement() its private key from this one pair, so default
// statements verify.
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

// Where a hand-over would install: the data folder's copy of this program.
QString InstalledCopy()
{
    // After a hand-over the offered program is started with "-d" and this path.
    return Paths::AppDataFolder() + "/VELT/" + QFileInfo(Paths::OwnProgramPath()).fileName();
}

// lstat reports on a link itself, not its target. Only the permission bits are kept, and a missing
// path gives 0.
mode_t ModeOf(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The log is UTF-16 with CRLF line ends, read as bytes.size()/2 code units. section('\t', 2) drops
// the first two tab-separated fields of each line and keeps the rest.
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

// The name the download is written under and, after a hand-over, run from.
QString CacheFile()
{
    return Paths::AppDataFolder() + QStringLiteral("/cache/VELTtmp");
}

// FakeUpdateProgram writes its arguments here, so the note exists only if the offered program
// really ran.
QString HandOverNote()
{
    return TestEnvironment::Home() + QStringLiteral("/handover.txt");
}

// Polls in 50 ms turns of the event loop. done() is called once more after the deadline, so a
// condition met just at the end still counts.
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
        // These give the "No data received for 2 s" and "for 3 s" log lines below. The 1 MiB cap
        // is the 1048576 in the size refusal.
        settings.limits.idleTimeoutMs = 2000;
        settings.limits.slowWindowMs = 3000;
        settings.limits.maxProgramBytes = 1 << 20;
        settings.publicKeyBase64 = Key().publicBase64;
        // A hand-over sets m_exited instead of ending the test binary.
        settings.exitProcess = [this] { m_exited = true; };
        return settings;
    }

    // What another program does while a check runs: right after it began
    // (its first log line is written), and at every turn of the event loop.
    struct Meddling
    {
        std::function<void()> afterStart;
        std::function<void()> meanwhile;
    };

    // Runs a whole check against `server`; true when it ended (finished or exit).
    bool RunCheck(ScriptedHttpServer& server, const UpdateSettings& settings, const QString& base = {},
                  const Meddling& meddling = {})
    {
        // The fixture is reused across the cases of one test, so both flags start false each run.
        m_exited = false;
        m_finished = false;
        // The module lives only inside this call; it is gone before the caller reads the log.
        CUpdateModule module(Texts::Text(Texts::UpdateCacheName), Texts::Text(Texts::PlatformFolder),
                             settings);
        QObject::connect(&module, &CUpdateModule::finished, [this] { m_finished = true; });
        module.Start(base.isEmpty() ? server.Url("") : base, kQuery);
        // Runs right after Start() returns, before any event is processed, so nothing has been
        // fetched yet.
        if (meddling.afterStart)
            meddling.afterStart();
        return WaitFor([&] {
            // Called at every poll, before the end condition is tested.
            if (meddling.meanwhile)
                meddling.meanwhile();
            return m_finished || m_exited;
        });
    }

    // The check ended by handing over to the offered program, which noted its command line.
    void ExpectHandedOver()
    {
        EXPECT_TRUE(m_exited) << LogLines().join('\n').toStdString();
        // The offered program runs on its own and may write its note after the exit hook fired, so
        // the note is waited for.
        ASSERT_TRUE(WaitFor([] { return QFileInfo::exists(HandOverNote()); }));
        // The note joins the arguments with spaces: "-d" followed by the data folder's copy of the
        // program.
        EXPECT_EQ(TestEnvironment::ReadFile(HandOverNote()), "-d " + InstalledCopy().toUtf8());
    }

    // The version interface offers /prog with its statement /prog.sig.
    static void Offer(ScriptedHttpServer& server, const Route& program, const QByteArray& statement)
    {
        // The version answer is the program's URL; the module fetches the statement from that URL
        // plus ".sig".
        server.Set("/clientversion2.php", ScriptedHttpServer::Text(server.Url("/prog").toUtf8()));
        server.Set("/prog", program);
        // isNull, not isEmpty: QByteArray() leaves /prog.sig unset, so the server answers 404,
        // while an empty but non-null statement would be served.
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
    // The first log line is the base, a backslash, the query and the running version.
    const QString start = server.Url("") + "\\" + kQuery + "1.0.0.9";
    const QString status200 = "Http QueryInfoStatusCode:200";
    const QString prog = server.Url("/prog");
    const QStringList noUpdate = {"Finish Update.", kSeparator};
    const QStringList notWeb = {"Update refused: the download URL is not http or https", "Finish Update.",
                                kSeparator};
    // `prog`, "?" and 1023 - prog.size() - 1 letters add up to exactly 1023 bytes, the longest
    // answer accepted. The 1024-byte case is one over.
    const QByteArray longUrl = (prog + "?" + QString(1023 - prog.size() - 1, 'a')).toUtf8();
    struct Case
    {
        const char* name;
        Route answer;
        QStringList lines; // after the start line
    };
    // A server that reads the request and stays silent, met by the 2 s idle limit.
    auto never = ScriptedHttpServer::Text("");
    never.mode = Route::Body::NeverAnswer;
    // The log lines show the rule on answers: "0", "-1", empty and "-12345" end without an update,
    // while "123456" is taken as a URL and refused as not http. An error status is logged with an
    // empty message whatever its body.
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
    // Each case starts from a fresh home and keeps the same server with a new version answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
        server.Set("/clientversion2.php", c.answer);
        ASSERT_TRUE(RunCheck(server, Settings()));
        EXPECT_TRUE(m_finished);
        EXPECT_EQ(LogLines(), QStringList{start} + c.lines);
        // No case here gets as far as keeping a download.
        EXPECT_FALSE(QFileInfo::exists(CacheFile()));
    }
    // One slash between base and path, whether or not the base ends in one.
    server.Set("/clientversion2.php", ScriptedHttpServer::Text("0"));
    // A base ending in "/" must still give a target with a single slash.
    ASSERT_TRUE(RunCheck(server, Settings(), server.Url("/")));
    EXPECT_EQ(server.Requests().last(), "/clientversion2.php?g=sv&p=VELT&v=1.0.0.9");
    // The first request came from the first case, whose base had no trailing slash, so both forms
    // gave the same target.
    EXPECT_EQ(server.Requests().first(), "/clientversion2.php?g=sv&p=VELT&v=1.0.0.9");
}

TEST_F(UpdateCheckTest, VerifiedUpdateHandsOverAndEnds)
{
    ScriptedHttpServer server;
    const QByteArray program = FakeProgram();
    ASSERT_FALSE(program.isEmpty());
    // Offer() sets the plain URL; the next line replaces it with the same URL plus a line break.
    Offer(server, ScriptedHttpServer::Text(program), Statement(program));
    // A line break after the address, as many servers send it.
    server.Set("/clientversion2.php", ScriptedHttpServer::Text((server.Url("/prog") + "\n").toUtf8()));
    ASSERT_TRUE(RunCheck(server, Settings()));
    ExpectHandedOver();
    // After a hand-over the download stays in place, executable, unlike every refusal below.
    EXPECT_TRUE(QFileInfo(CacheFile()).isExecutable());
    QString md5;
    GetFileMd5Text(CacheFile(), md5);
    const QString url = server.Url("/prog");
    // Three 200 lines follow in order: the version answer, the program, then the statement, with
    // the verification line last.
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
    // The same signature change as in InstalledUpdateTest: the 11th character of the value swaps
    // between 'A' and 'B'.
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
        // An optional change to the settings before the run, used by "no key built in".
        std::function<void(UpdateSettings&)> tune = {};
    };
    const auto whole = [](const QByteArray& body) { return ScriptedHttpServer::Text(body); };
    // Copies the route and overrides only the Content-Length sent.
    const auto withLength = [](Route route, qint64 length) {
        route.contentLength = length;
        return route;
    };
    // A 1000-byte body of 'x' sent in the given mode.
    const auto mode = [](Route::Body body, int dripBytes = 0, int dripMs = 0) {
        Route route = ScriptedHttpServer::Text(QByteArray(1000, 'x'));
        route.mode = body;
        route.dripBytes = dripBytes;
        route.dripMs = dripMs;
        return route;
    };
    // Each case must end with finished and no exit, with its refusal on the last or next-to-last
    // log line.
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
             // Signs a size one byte larger than the program, with the right hash and key, so only
             // the size check refuses it.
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
             // 60 bytes every 200 ms is 300 bytes/s, below the 1024 bytes/s named in the refusal.
             // The announced 1 MiB never arrives in time.
             Offer(s, withLength(mode(Route::Body::Drip, 60, 200), 1 << 20), Statement(program));
         },
         "Transfer slower than 1024 bytes/s for 3 s"},
        {"redirect loop",
         [&](auto& s) {
             // /prog redirects to itself, so the redirect limit (five, as the limits test shows)
             // is reached.
             Route loop = ScriptedHttpServer::Text("", 302);
             loop.location = s.Url("/prog").toUtf8();
             Offer(s, loop, Statement(program));
         },
         "Try Download File Exception"},
    };
    // A new server per case, so no route of an earlier case lingers.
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
        // No refusal lets the offered program run.
        EXPECT_FALSE(QFileInfo::exists(HandOverNote()));
    }
}

TEST_F(UpdateCheckTest, CancelAndAbandonRemoveTheDownload)
{
    ScriptedHttpServer server;
    // 4000 bytes every 50 ms is about 80000 bytes/s, so 100000 bytes take over a second. The
    // download is still running when the loop acts.
    Route drip = ScriptedHttpServer::Text(QByteArray(100000, 'x'));
    drip.mode = Route::Body::Drip;
    drip.dripBytes = 4000;
    drip.dripMs = 50;
    Offer(server, drip, QByteArray());

    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "abandon");
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
        // Held by unique_ptr so the "abandon" case can destroy it mid-download.
        auto module = std::make_unique<CUpdateModule>(Texts::Text(Texts::UpdateCacheName),
                                                      Texts::Text(Texts::PlatformFolder), Settings());
        bool finished = false;
        qint64 received = 0;
        QObject::connect(module.get(), &CUpdateModule::finished, [&] { finished = true; });
        QObject::connect(module.get(), &CUpdateModule::progress,
                         [&](qint64 bytes, qint64) { received = bytes; });
        module->Start(server.Url(""), kQuery);
        // The first progress signal means the cache file exists and is being written.
        ASSERT_TRUE(WaitFor([&] { return received > 0; }));
        EXPECT_TRUE(QFileInfo::exists(CacheFile()));
        if (cancel) {
            // Cancel() is expected to emit finished and write its log line before it returns; no
            // event loop runs in between.
            module->Cancel();
            EXPECT_TRUE(finished);
            EXPECT_EQ(LogLines().last(), "Update cancelled by the player");
        } else {
            // Destroying a module mid-download logs the abandonment and removes the partial file.
            module.reset();
            EXPECT_EQ(LogLines().last(), "Update abandoned: the login window closed");
        }
        EXPECT_FALSE(QFileInfo::exists(CacheFile()));
    }
}

// Another program of the player's account aims the cache file's name elsewhere
// once the check has begun, or swaps in a program of its own once the download
// is checked: the download never goes through a link, and what runs is
// exactly the program that was checked.
TEST_F(UpdateCheckTest, TheDownloadIsMadeAfreshAndWhatRunsIsWhatWasChecked)
{
    const QByteArray program = FakeProgram();
    const QString aimedAt = TestEnvironment::Home() + "/aimed-at";
    // Puts a link at the cache file's name just after the check starts. A failed ASSERT here
    // returns only from the lambda.
    const auto plantLink = [&] { ASSERT_TRUE(QFile::link(aimedAt, CacheFile())); };
    bool swapped = false;
    // Once the log shows the download's MD5, the file at the cache name is replaced by a script
    // that would write "impostor" into the note. `swapped` keeps it to one replacement.
    const auto swapInImpostor = [&] {
        if (swapped || !LogLines().join('\n').contains("Finish download,file md5="))
            return;
        swapped = true;
        QFile::remove(CacheFile());
        TestEnvironment::WriteFile(CacheFile(), "#!/bin/sh\necho impostor >\"$HOME/handover.txt\"\n");
        QFile::setPermissions(CacheFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    struct Case
    {
        const char* name;
        // An empty QByteArray writes an empty file; nullopt writes none, so the link dangles.
        std::optional<QByteArray> aimedAtText; // none: the link dangles
        Meddling meddling;
    };
    const Case cases[] = {
        {"link to a file holding text", QByteArray("the player's notes\n"), {plantLink, {}}},
        {"link to an empty file", QByteArray(), {plantLink, {}}},
        {"link to nothing", std::nullopt, {plantLink, {}}},
        {"program swapped after the check", std::nullopt, {{}, swapInImpostor}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
        swapped = false;
        // A cache folder that others could enter, as an older client left it.
        QDir().mkpath(QFileInfo(CacheFile()).path());
        ::chmod(QFile::encodeName(QFileInfo(CacheFile()).path()).constData(), 0755);
        if (c.aimedAtText) {
            TestEnvironment::WriteFile(aimedAt, *c.aimedAtText);
            ::chmod(QFile::encodeName(aimedAt).constData(), 0644);
        }
        ScriptedHttpServer server;
        // The statement arrives slowly: time for the swap.
        Route statement = ScriptedHttpServer::Text(Statement(program));
        statement.mode = Route::Body::Drip;
        statement.dripBytes = 40;
        statement.dripMs = 50;
        // The null statement leaves /prog.sig unset; the next line sets it to the dripping route.
        Offer(server, ScriptedHttpServer::Text(program), QByteArray());
        server.Set("/prog.sig", statement);
        ASSERT_TRUE(RunCheck(server, Settings(), {}, c.meddling));
        // The note reads "-d" and the installed path, not "impostor", so the checked program is
        // the one that ran.
        ExpectHandedOver();
        // The module has narrowed the cache folder from 0755 to 0700.
        EXPECT_EQ(ModeOf(QFileInfo(CacheFile()).path()), mode_t(0700));
        if (c.aimedAtText) {
            // The link's target keeps its text and its 0644 mode, so nothing was written through
            // the link.
            EXPECT_EQ(TestEnvironment::ReadFile(aimedAt), *c.aimedAtText);
            EXPECT_EQ(ModeOf(aimedAt), mode_t(0644));
        } else {
            // Nothing was created through the dangling link.
            EXPECT_FALSE(QFileInfo::exists(aimedAt));
        }
        if (c.meddling.meanwhile) {
            EXPECT_TRUE(swapped);
        }
    }
}

// Two clients of one data folder: the second skips its check while the first
// one's download runs, and leaves that download alone.
TEST_F(UpdateCheckTest, OneCheckAtATimePerDataFolder)
{
    ScriptedHttpServer server;
    const QByteArray program = FakeProgram();
    Route drip = ScriptedHttpServer::Text(program);
    drip.mode = Route::Body::Drip;
    // A fortieth of the program every 50 ms: about two seconds for the whole, leaving time for a
    // second client.
    drip.dripBytes = int(program.size() / 40);
    drip.dripMs = 50;
    Offer(server, drip, Statement(program));

    CUpdateModule first(Texts::Text(Texts::UpdateCacheName), Texts::Text(Texts::PlatformFolder), Settings());
    qint64 received = 0;
    QObject::connect(&first, &CUpdateModule::progress, [&](qint64 bytes, qint64) { received = bytes; });
    first.Start(server.Url(""), kQuery);
    // The first client is downloading when the second starts.
    ASSERT_TRUE(WaitFor([&] { return received > 0; }));
    {
        CUpdateModule second(Texts::Text(Texts::UpdateCacheName), Texts::Text(Texts::PlatformFolder),
                             Settings());
        bool finished = false;
        QObject::connect(&second, &CUpdateModule::finished, [&] { finished = true; });
        second.Start(server.Url(""), kQuery);
        // The second client skips and finishes within Start(), with no event loop in between.
        EXPECT_TRUE(finished);
        EXPECT_EQ(LogLines().mid(LogLines().size() - 2),
                  (QStringList{"Update skipped: another client is updating", kSeparator}));
    }
    // The first client goes on to hand over undisturbed.
    ASSERT_TRUE(WaitFor([&] { return m_exited; }));
    ExpectHandedOver();
    // The skipping client never asked for the version.
    EXPECT_EQ(server.Requests().count("/clientversion2.php?g=sv&p=VELT&v=1.0.0.9"), 1);
}

TEST_F(UpdateCheckTest, ACacheFolderOfAnotherUserIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const QString folder = QFileInfo(CacheFile()).path();
    QDir().mkpath(folder);
    // Gives the folder to uid and gid 65534, with a world-writable mode on the next line.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    ScriptedHttpServer server;
    const QByteArray program = FakeProgram();
    Offer(server, ScriptedHttpServer::Text(program), Statement(program));
    ASSERT_TRUE(RunCheck(server, Settings()));
    EXPECT_TRUE(m_finished);
    // The skip is the very first log line: nothing is requested, and the folder's mode is left at
    // 0777.
    EXPECT_EQ(LogLines().first(),
              "Update skipped: the cache folder cannot be made private: Operation not permitted");
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_EQ(ModeOf(folder), mode_t(0777));
}

// The player runs an older program from elsewhere while the data folder holds
// a newer copy: an update between the two would roll that copy back.
TEST_F(UpdateCheckTest, NeverReplacesTheInstalledCopyWithAnOlderOne)
{
    const QByteArray program = FakeProgram();
    struct Case
    {
        const char* name;
        std::function<void()> install;
        bool handsOver;
    };
    const Case cases[] = {
        {"installed 1.0.2.0",
         [] { TestEnvironment::WriteFile(InstalledCopy(), TestEnvironment::ReadFile(FAKE_PROGRAM_LATER)); },
         false},
        {"installed 1.0.1.0, the offered version",
         [&] { TestEnvironment::WriteFile(InstalledCopy(), program); }, true},
        {"nothing installed", [] {}, true},
        {"a file without a version installed", [] { TestEnvironment::WriteFile(InstalledCopy(), "text"); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
        c.install();
        // The installed bytes before the check; they are empty when nothing is installed.
        const QByteArray installed = TestEnvironment::ReadFile(InstalledCopy());
        ScriptedHttpServer server;
        Offer(server, ScriptedHttpServer::Text(program), Statement(program));
        ASSERT_TRUE(RunCheck(server, Settings()));
        if (c.handsOver) {
            ExpectHandedOver();
            continue;
        }
        EXPECT_TRUE(m_finished);
        EXPECT_FALSE(m_exited);
        EXPECT_EQ(LogLines().last(), "Update refused: version 1.0.1.0 is older than the installed 1.0.2.0");
        // A refusal leaves the installed copy byte for byte as it was.
        EXPECT_EQ(TestEnvironment::ReadFile(InstalledCopy()), installed);
        EXPECT_FALSE(QFileInfo::exists(CacheFile()));
    }
}

// Each limit of the download, met just inside (the update goes through) and
// just outside (it stops), so that a limit that drifted shows.
TEST_F(UpdateCheckTest, DownloadLimitsHoldJustInsideAndStopJustOutside)
{
    const QByteArray program = FakeProgram();
    // The slowest accepted pace: a sixth of the program per second, so that a
    // download at it spans more than two windows of two seconds.
    const qint64 slowest = program.size() / 6;
    constexpr int kDripMs = 50;
    const auto paced = [&](double ratio) {
        Route route = ScriptedHttpServer::Text(program);
        route.mode = Route::Body::Drip;
        route.dripMs = kDripMs;
        // Bytes per 50 ms drip for `ratio` times the slowest pace. At 1.4 the program takes 6 /
        // 1.4, about 4.3 s, more than two 2 s windows. At 0.6 every window falls short.
        route.dripBytes = int(slowest * ratio * kDripMs / 1000);
        return route;
    };
    // Offers /r0, which redirects `count` times before /prog answers.
    const auto redirected = [&](ScriptedHttpServer& server, int count) {
        // The version answer is /r0, so the statement is fetched from /r0.sig, not from the URL
        // the redirects end at.
        server.Set("/clientversion2.php", ScriptedHttpServer::Text(server.Url("/r0").toUtf8()));
        for (int i = 0; i < count; ++i) {
            Route hop = ScriptedHttpServer::Text("", 302);
            // With count 5 the chain is /r0, /r1, /r2, /r3, /r4 and then /prog: five redirects.
            hop.location = server.Url(i + 1 == count ? "/prog" : QString("/r%1").arg(i + 1)).toUtf8();
            server.Set(QString("/r%1").arg(i), hop);
        }
        server.Set("/prog", ScriptedHttpServer::Text(program));
        server.Set("/r0.sig", ScriptedHttpServer::Text(Statement(program)));
    };
    struct Case
    {
        const char* name;
        std::function<void(ScriptedHttpServer&)> serve;
        std::function<void(UpdateSettings&)> tune;
        QString refusal; // empty: hands over
    };
    // Returns a setting change that caps the program at `bytes`.
    const auto cap = [&](qint64 bytes) {
        return [bytes](UpdateSettings& u) { u.limits.maxProgramBytes = bytes; };
    };
    // Sets the slowest pace as the minimum rate and shortens the window to 2 s.
    const auto pace = [&](UpdateSettings& u) {
        u.limits.minBytesPerSecond = slowest;
        u.limits.slowWindowMs = 2000;
    };
    const auto whole = [&](ScriptedHttpServer& s) {
        Offer(s, ScriptedHttpServer::Text(program), Statement(program));
    };
    const Case cases[] = {
        {"size at the cap", whole, cap(program.size()), {}},
        {"size a byte over the cap", whole, cap(program.size() - 1),
         QString("Update refused: Content length over the limit of %1 bytes").arg(program.size() - 1)},
        {"five redirects", [&](auto& s) { redirected(s, 5); }, {}, {}},
        {"six redirects", [&](auto& s) { redirected(s, 6); }, {}, "Try Download File Exception"},
        {"pace a little above the slowest",
         [&](auto& s) { Offer(s, paced(1.4), Statement(program)); },
         pace,
         {}},
        {"pace a little below the slowest", [&](auto& s) { Offer(s, paced(0.6), Statement(program)); }, pace,
         QString("Transfer slower than %1 bytes/s for 2 s").arg(slowest)},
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
        if (c.refusal.isEmpty()) {
            ExpectHandedOver();
            continue;
        }
        EXPECT_FALSE(m_exited);
        const QStringList lines = LogLines();
        // An exception logs its message after the marker line.
        EXPECT_TRUE(lines.mid(lines.size() - 2).contains(c.refusal)) << lines.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(CacheFile()));
    }
}
