#include "DemoPlatform.h"
#include "TestEnvironment.h"
#include "app/FileUtils.h"
#include "app/UpdateLog.h"
#include "platform/Paths.h"
#include "update/UpdateSettings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {
const QString kUpdateDir = QStringLiteral(VELQUIN_BINARY_DIR "/demo-update");

QStringList LogLines()
{
    const QByteArray bytes = TestEnvironment::ReadFile(UpdateLogPath());
    QStringList lines =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
            .split("\r\n", Qt::SkipEmptyParts);
    // Keeps each line from its third tab-separated field on, so the expected lines below need no
    // leading fields.
    for (QString& line : lines)
        line = line.section('\t', 2);
    return lines;
}

QList<pid_t> ProcessesRunning(const QString& path)
{
    QList<pid_t> pids;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        // Entries such as self or .. fail toInt and are skipped; an exe link that cannot be read
        // gives an empty target and never matches.
        if (numeric && QFileInfo("/proc/" + entry + "/exe").symLinkTarget() == path)
            pids << pid;
    }
    return pids;
}

bool WaitFor(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    // Sleeps instead of pumping events, since this test has no windows of its own.
    while (!done() && !deadline.hasExpired())
        QThread::msleep(50);
    return done();
}
} // namespace

// A client started from a temporary folder finds the demo platform's signed newer
// build of itself, downloads it, hands over, and the new version runs from the
// data folder.
TEST(UpdateEndToEndTest, ClientUpdatesItselfAndTheNewVersionStarts)
{
    // The test needs a public key built into the client; without one it is skipped.
    if (UpdateSettings::Defaults().publicKeyBase64.isEmpty())
        GTEST_SKIP() << "built without an update key (scripts/build sets the demo key)";
    TestEnvironment::ClearHome();
    TestEnvironment::MakeResFolder();
    DemoPlatform platform;
    ASSERT_TRUE(platform.Start({"--update-dir", kUpdateDir, "--update-version", "1.0.1.0"}));

    // The old client runs from the home's download folder, while the new build is expected at
    // target under the data folder.
    const QString oldProgram = TestEnvironment::Home() + "/download/velquin";
    QDir().mkpath(QFileInfo(oldProgram).path());
    ASSERT_TRUE(QFile::copy(TestEnvironment::ClientProgram(), oldProgram));
    const QString target = Paths::AppDataFolder() + "/VELT/velquin";

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELQUIN_WEB_BASE", platform.BaseUrl());
    env.insert("VELQUIN_API_BASE", platform.BaseUrl() + "/");
    // Keeps requests to the local demo platform from going through a proxy set in the environment.
    env.insert("no_proxy", "127.0.0.1,localhost");
    client.setProcessEnvironment(env);
    // Files, not pipes: the programs started after the hand-over outlive this
    // process object and would die writing to a closed pipe.
    client.setStandardOutputFile(TestEnvironment::Home() + "/client.out");
    client.setStandardErrorFile(TestEnvironment::Home() + "/client.err");
    client.start(oldProgram, {});
    // The old client ends by itself once it has handed over.
    ASSERT_TRUE(client.waitForFinished(120000)) << LogLines().join('\n').toStdString();
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);

    // The new version runs from the data folder and asks with its own version.
    const bool asked = platform.WaitForRequest("clientversion2.php?g=sv&p=VELT&v=1.0.1.0", 120000);
    // Collected before stopping anything, so the later check can show that the new version was
    // running.
    const QList<pid_t> running = ProcessesRunning(target);
    for (const pid_t pid : running)
        ::kill(pid, SIGTERM);
    // SIGTERM first with 10 s to exit, then SIGKILL for any left, so no client outlives the test.
    WaitFor([&] { return ProcessesRunning(target).isEmpty(); }, 10000);
    for (const pid_t pid : ProcessesRunning(target))
        ::kill(pid, SIGKILL);
    EXPECT_TRUE(asked) << platform.RequestLog().join('\n').toStdString();
    EXPECT_FALSE(running.isEmpty());

    EXPECT_EQ(TestEnvironment::ReadFile(target), TestEnvironment::ReadFile(kUpdateDir + "/velquin"));
    EXPECT_EQ(GetFileVersionText(target), "1.0.1.0");
    const QString base = platform.BaseUrl();
    const QString url = base + "/update/velquin";
    const qint64 size = QFileInfo(target).size();
    QString md5;
    GetFileMd5Text(target, md5);
    const QStringList expected = {
        base + "\\clientversion2.php?g=sv&p=VELT&v=1.0.0.9",
        "Http QueryInfoStatusCode:200",
        "Server response check version msg:" + url,
        "ExcuUpdate,URL=" + url,
        "Http QueryInfoStatusCode:200",
        QString("Content length:%1").arg(size),
        QString("Finish download,file size=%1").arg(size),
        "Finish download,file md5=" + md5,
        "Http QueryInfoStatusCode:200",
        "Update statement verified,version=1.0.1.0",
        "Finish download,current file md5=" + md5,
        "Update success.Current Version:1.0.1.0",
        "=====================",
        base + "\\clientversion2.php?g=sv&p=VELT&v=1.0.1.0",
        "Http QueryInfoStatusCode:200",
        "Server response check version msg:0",
        "Finish Update.",
        "=====================",
    };
    // The new version's check may still be under way when it is stopped.
    WaitFor([&] { return LogLines().size() >= expected.size(); }, 1000);
    // Compares only the common prefix: each side is cut to the other's length, so a log still
    // short of the expected lines, or with extra ones after them, matches as far as it goes.
    EXPECT_EQ(LogLines().mid(0, expected.size()).join('\n').toStdString(),
              expected.mid(0, LogLines().size()).join('\n').toStdString());
    EXPECT_GE(LogLines().size(), 14);
}
