#include "TestEnvironment.h"

#include "app/FileUtils.h"
#include "app/StartupMode.h"
#include "app/UpdateLog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

TEST(StartupModeTest, CommandLinesSelectTheirMode)
{
    struct Case
    {
        QString line;
        bool handOver;
        QString target;
    };
    const Case cases[] = {
        {"", false, ""},
        {"1", false, ""},
        {"-d", false, ""},
        {"-d ", true, ""},
        {"-d /opt/v/velquin", true, "/opt/v/velquin"},
        {"-d /opt/my games/velquin", true, "/opt/my games/velquin"},
        {"-dX/a", true, "/a"},
        {"-d /opt/v/velquin -u", false, ""},
        {"-u", false, ""},
        {"x -d /a", false, ""},
    };
    for (const Case& c : cases) {
        const StartupMode mode = ParseStartupMode(c.line);
        EXPECT_EQ(mode.handOver, c.handOver) << c.line.toStdString();
        EXPECT_EQ(mode.target, c.target) << c.line.toStdString();
    }
    EXPECT_EQ(RawCommandLine({"-d", "/opt/my", "games/v"}), "-d /opt/my games/v");
}

namespace {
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

// Pids of running processes whose program file is `path`.
QList<qint64> ProcessesRunning(const QString& path)
{
    QList<qint64> pids;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && QFileInfo("/proc/" + entry + "/exe").symLinkTarget() == path)
            pids << pid;
    }
    return pids;
}

template <typename Condition> bool WaitFor(Condition condition, int ms = 15000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

class HandOverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
        // The program started by the hand-over must not need a screen.
        m_process.setProcessEnvironment([] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "offscreen");
            return env;
        }());
    }
    void TearDown() override
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    QProcess m_process;
};
} // namespace

TEST_F(HandOverTest, CopiesItselfOverTheTargetLogsAndStartsIt)
{
    const QString target = TestEnvironment::Home() + "/install/velquin";
    TestEnvironment::WriteFile(target, "the old program");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);

    m_process.start(TestEnvironment::ClientProgram(), {"-d", target});
    ASSERT_TRUE(m_process.waitForFinished(30000));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);

    EXPECT_EQ(TestEnvironment::ReadFile(target), TestEnvironment::ReadFile(TestEnvironment::ClientProgram()));
    EXPECT_TRUE(QFileInfo(target).isExecutable());
    EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"velquin"});

    QString digest;
    GetFileMd5Text(target, digest);
    EXPECT_EQ(LogLines(), (QStringList{"Finish download,current file md5=" + digest,
                                       "Update success.Current Version:1.0.0.9", "====================="}));

    ASSERT_TRUE(WaitFor([&] { return !ProcessesRunning(target).isEmpty(); }))
        << "the new program was not started";
    for (const qint64 pid : ProcessesRunning(target))
        ::kill(pid_t(pid), SIGKILL);
}

TEST_F(HandOverTest, FailedCopyLogsTheErrorAndStartsNormally)
{
    // "-d " with nothing after it: there is no file to copy over.
    m_process.start(TestEnvironment::ClientProgram(), {"-d", ""});
    ASSERT_TRUE(WaitFor([] { return LogLines().size() >= 2; })) << "no failure lines logged";
    EXPECT_EQ(LogLines(), (QStringList{"Update failure.Error Code:2", "====================="}));
    // It goes on as the client itself instead of ending.
    EXPECT_FALSE(m_process.waitForFinished(300));
    EXPECT_EQ(m_process.state(), QProcess::Running);
}
