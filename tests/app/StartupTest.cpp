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
#include <filesystem>
#include <fstream>
#include <iterator>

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
        // The started program inherits these; pipes closed when the hand-over
        // ends would kill it with SIGPIPE at its first message.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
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

namespace {
struct TargetCase
{
    QString what;
    QString existing;  // the old program, under this name in the install folder
    QString link;      // a symbolic link to it, when not empty
    QString argument;  // as given after "-d", from the install folder
    QStringList files; // the install folder afterwards: nothing else, no temporary file
};
} // namespace

// Targets as an update may name them: each ends with the program written where
// the name points, and that very file started.
TEST_F(HandOverTest, TargetIsResolvedBeforeTheCopy)
{
    const QString home = TestEnvironment::Home();
    const QString install = home + "/install";
    const QString longName(255, u'v');
    const TargetCase cases[] = {
        {"bare name, decoy on PATH", "velquin", "", "velquin", {"velquin"}},
        {"symbolic link", "real", "link", install + "/link", {"link", "real"}},
        {"255-byte name", longName, "", install + "/" + longName, {longName}},
    };
    const QByteArray program = TestEnvironment::ReadFile(TestEnvironment::ClientProgram());
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
        const QString written = install + "/" + c.existing;
        TestEnvironment::WriteFile(written, "the old program");
        if (!c.link.isEmpty())
            QFile::link(c.existing, install + "/" + c.link);
        // A program of the same name on PATH that must not be the one started.
        TestEnvironment::WriteFile(home + "/decoys/velquin",
                                   "#!/bin/sh\ntouch '" + home.toUtf8() + "/decoy-ran'\n");
        QFile::setPermissions(home + "/decoys/velquin", QFile::ReadOwner | QFile::ExeOwner);
        QProcessEnvironment env = m_process.processEnvironment();
        env.insert("PATH", home + "/decoys:" + QProcessEnvironment::systemEnvironment().value("PATH"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(install);

        m_process.start(TestEnvironment::ClientProgram(), {"-d", c.argument});
        ASSERT_TRUE(m_process.waitForFinished(30000));
        EXPECT_EQ(m_process.exitCode(), 0);
        EXPECT_EQ(TestEnvironment::ReadFile(written), program);
        EXPECT_EQ(
            QDir(install).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            c.files);
        if (!c.link.isEmpty()) {
            EXPECT_EQ(QFileInfo(install + "/" + c.link).symLinkTarget(), written);
        }
        ASSERT_TRUE(WaitFor([&] { return !ProcessesRunning(written).isEmpty(); }))
            << "the new program was not started";
        for (const qint64 pid : ProcessesRunning(written))
            ::kill(pid_t(pid), SIGKILL);
        EXPECT_FALSE(QFile::exists(home + "/decoy-ran"));
    }
}

// A name the system encoding cannot carry decodes to another name: writing that
// one would leave the program to update untouched and report success.
TEST_F(HandOverTest, TargetNameThatIsNotValidTextIsRefused)
{
    const QString install = TestEnvironment::Home() + "/install";
    const std::string target = QFile::encodeName(install).toStdString() + "/\xff-velquin";
    QDir().mkpath(install);
    std::ofstream(target, std::ios::binary) << "the old program";

    // The raw byte can only be passed through a shell.
    m_process.start("/bin/sh", {"-c", R"(exec "$0" -d "$1/$(printf '\377')-velquin")",
                                TestEnvironment::ClientProgram(), install});
    ASSERT_TRUE(WaitFor([] { return LogLines().size() >= 2; })) << "no failure lines logged";
    EXPECT_EQ(LogLines(), (QStringList{"Update failure.Error Code:84", "====================="}));
    const auto files = std::filesystem::directory_iterator(install.toStdString());
    EXPECT_EQ(std::distance(std::filesystem::begin(files), std::filesystem::end(files)), 1);
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old program");
    // Qt cannot name the file to remove it with the temporary home.
    std::filesystem::remove_all(install.toStdString());
}

// Without a display or a home the client cannot run: it says why and ends,
// instead of aborting or making its data folder at the root.
TEST(StartWithoutTest, NoDisplayOrNoHomeEndsWithOneLine)
{
    struct Case
    {
        QString what;
        QStringList remove;
        QList<std::pair<QString, QString>> set;
        QByteArray line;
    };
    const QByteArray noDisplay = "no X display: set DISPLAY or run scripts/demo\n";
    const Case cases[] = {
        {"no DISPLAY", {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, {}, noDisplay},
        {"no X server at DISPLAY", {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, {{"DISPLAY", ":97"}}, noDisplay},
        {"no home",
         {"DISPLAY", "XDG_DATA_HOME"},
         {{"HOME", ""}},
         "no home folder: set HOME or XDG_DATA_HOME\n"},
    };
    const bool rootDataBefore = QFileInfo::exists("/VELT");
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : c.remove)
            env.remove(name);
        for (const auto& [name, value] : c.set)
            env.insert(name, value);
        QProcess client;
        client.setProcessEnvironment(env);
        client.start(TestEnvironment::ClientProgram());
        ASSERT_TRUE(client.waitForFinished(30000)) << c.what.toStdString();
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit) << c.what.toStdString();
        EXPECT_EQ(client.exitCode(), 1) << c.what.toStdString();
        EXPECT_EQ(client.readAllStandardError(), c.line) << c.what.toStdString();
    }
    EXPECT_TRUE(rootDataBefore || !QFileInfo::exists("/VELT"));
}
