#include "TestEnvironment.h"

#include "update/CacheCleaner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using TestEnvironment::ReadFile;
using TestEnvironment::WriteFile;

namespace {
// A mount for one test, gone with the object however the test ends: left in
// place, the clean-up of the test's home would empty what it shows.
class TestMount
{
public:
    // A bind mount of `source`, or a fresh tmpfs when `source` is empty.
    TestMount(const QString& source, const QString& target) : m_target(QFile::encodeName(target))
    {
        const QByteArray from = QFile::encodeName(source);
        m_mounted = source.isEmpty() ? ::mount("velquin-test", m_target, "tmpfs", 0, "size=1m") == 0
                                     : ::mount(from, m_target, nullptr, MS_BIND, nullptr) == 0;
    }
    ~TestMount()
    {
        if (m_mounted)
            ::umount2(m_target, MNT_DETACH);
    }
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;
    bool IsMounted() const { return m_mounted; }

private:
    QByteArray m_target;
    bool m_mounted = false;
};

// Every path below `root`, relative, links included and not followed.
QStringList TreeOf(const QString& root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next());
    paths.sort();
    return paths;
}

class CacheCleanerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::ClearHome();
        m_cache = TestEnvironment::Home() + "/cache";
        m_outside = TestEnvironment::Home() + "/outside";
    }
    void TearDown() override
    {
        // Leave nothing write-protected behind for ClearHome.
        QFile::setPermissions(m_cache + "/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Nested folders, protected names deep inside and at the top, a
    // write-protected folder, links to a file and a folder outside, an empty folder.
    void MakeFixture()
    {
        WriteFile(m_cache + "/index", "i");
        WriteFile(m_cache + "/desktop.ini", "top");
        WriteFile(m_cache + "/a/b/c/entry_1", "1");
        WriteFile(m_cache + "/a/b/c/DESKTOP.INI", "deep");
        WriteFile(m_cache + "/a/b/other", "2");
        WriteFile(m_cache + "/a/sibling/Desktop.Ini/inside", "a folder named like the file is kept too");
        WriteFile(m_cache + "/locked/entry_2", "3");
        ASSERT_TRUE(QFile::setPermissions(m_cache + "/locked", QFile::ReadOwner | QFile::ExeOwner));
        ASSERT_TRUE(QDir().mkpath(m_cache + "/empty"));
        WriteFile(m_outside + "/target.txt", "target");
        WriteFile(m_outside + "/dir/kept.txt", "kept");
        ASSERT_TRUE(QFile::link(m_outside + "/target.txt", m_cache + "/link-to-file"));
        ASSERT_TRUE(QFile::link(m_outside + "/dir", m_cache + "/a/link-to-folder"));
        ASSERT_TRUE(QFile::link(m_outside + "/missing", m_cache + "/dangling"));
    }

    QString m_cache;
    QString m_outside;
};

TEST_F(CacheCleanerTest, EmptiesTheTreeButKeepsDesktopIniAndNeverFollowsLinks)
{
    MakeFixture();
    EXPECT_EQ(DeleteFolderContents(m_cache), 1);

    EXPECT_TRUE(QFileInfo(m_cache).isDir()) << "the folder itself stays";
    EXPECT_EQ(TreeOf(m_cache),
              (QStringList{"a", "a/b", "a/b/c", "a/b/c/DESKTOP.INI", "a/sibling", "a/sibling/Desktop.Ini",
                           "a/sibling/Desktop.Ini/inside", "desktop.ini"}));
    EXPECT_EQ(ReadFile(m_cache + "/a/b/c/DESKTOP.INI"), "deep");
    // The links went as links; what they pointed at is untouched.
    EXPECT_EQ(ReadFile(m_outside + "/target.txt"), "target");
    EXPECT_EQ(ReadFile(m_outside + "/dir/kept.txt"), "kept");
}

TEST_F(CacheCleanerTest, AFolderThatCannotBeListedReportsZero)
{
    WriteFile(m_outside + "/kept.txt", "kept");
    ASSERT_TRUE(QFile::link(m_outside, m_cache));
    EXPECT_EQ(DeleteFolderContents(m_cache), 0) << "a link in place of the folder is not entered";
    EXPECT_EQ(ReadFile(m_outside + "/kept.txt"), "kept");

    EXPECT_EQ(DeleteFolderContents(TestEnvironment::Home() + "/missing"), 0);
    WriteFile(m_outside + "/plain", "x");
    EXPECT_EQ(DeleteFolderContents(m_outside + "/plain"), 0);
    EXPECT_EQ(ReadFile(m_outside + "/plain"), "x");
}

TEST_F(CacheCleanerTest, RunsOnAWorkerAndFinishesOnTheCallersThread)
{
    MakeFixture();
    CacheCleaner cleaner;
    QSignalSpy finished(&cleaner, &CacheCleaner::Finished);
    Qt::HANDLE hookThread = nullptr;
    bool reopenedEmpty = false;
    Qt::HANDLE finishThread = nullptr;
    QObject::connect(&cleaner, &CacheCleaner::Finished, [&] { finishThread = QThread::currentThreadId(); });
    bool folderStillFull = false;
    cleaner.Start(
        m_cache,
        [&] {
            hookThread = QThread::currentThreadId();
            folderStillFull = QFileInfo::exists(m_cache + "/index");
        },
        [&] { reopenedEmpty = !QFileInfo::exists(m_cache + "/index"); });
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_NE(hookThread, QThread::currentThreadId());
    EXPECT_TRUE(folderStillFull) << "the cache is released before its folder is emptied";
    EXPECT_TRUE(reopenedEmpty) << "and opened again after";
    EXPECT_EQ(finishThread, QThread::currentThreadId());
    EXPECT_FALSE(QFileInfo::exists(m_cache + "/index"));

    // An empty folder and a missing one still finish.
    cleaner.Start(m_cache);
    cleaner.Start(TestEnvironment::Home() + "/missing");
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.size() == 3; }, 20000));
}

// Another file system, or another folder of the same one, mounted inside the
// cache: its files live elsewhere, and cleaning leaves every one of them.
TEST_F(CacheCleanerTest, AMountInsideTheCacheIsNotEntered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    for (const bool bind : {true, false}) {
        SCOPED_TRACE(bind ? "bind mount of a folder on the same file system" : "tmpfs");
        TestEnvironment::ClearHome();
        WriteFile(m_cache + "/entry", "e");
        WriteFile(m_cache + "/deeper/mounted/.keep", "");
        QFile::remove(m_cache + "/deeper/mounted/.keep");
        WriteFile(m_outside + "/precious.txt", "precious");
        const TestMount mount(bind ? m_outside : QString(), m_cache + "/deeper/mounted");
        if (!mount.IsMounted())
            GTEST_SKIP() << "this system does not let the tests mount";
        if (!bind)
            WriteFile(m_cache + "/deeper/mounted/precious.txt", "precious");
        EXPECT_EQ(DeleteFolderContents(m_cache), 1);
        EXPECT_FALSE(QFileInfo::exists(m_cache + "/entry"));
        EXPECT_EQ(ReadFile(m_cache + "/deeper/mounted/precious.txt"), "precious");
        if (bind) {
            EXPECT_EQ(ReadFile(m_outside + "/precious.txt"), "precious");
        }
    }
}

// Deeper than the system's path limit and than the number of descriptors a
// process may hold: the walk goes by folder descriptors and names relative to
// them, one folder open at a time.
TEST_F(CacheCleanerTest, ATreeDeeperThanAnyPathIsEmptied)
{
    constexpr int kLevels = 1500;
    const QByteArray name(200, 'd');
    QDir().mkpath(m_cache);
    int fd = ::open(QFile::encodeName(m_cache).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < kLevels; ++level) {
        ASSERT_EQ(::mkdirat(fd, name.constData(), 0755), 0) << "level " << level;
        const int child = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(child, 0);
        fd = child;
    }
    const int file = ::openat(fd, "bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);

    EXPECT_EQ(DeleteFolderContents(m_cache), 1);
    EXPECT_TRUE(QFileInfo(m_cache).isDir());
    EXPECT_TRUE(QDir(m_cache).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// The cleaner's lines are debug lines: quiet unless a logging rule asks for them.
TEST_F(CacheCleanerTest, ItsDebugLinesShowOnlyWhenAskedFor)
{
    static QStringList lines;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (context.category && qstrcmp(context.category, "velquin.cachecleaner") == 0)
                lines << message;
        });
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked for" : "by default");
        lines.clear();
        QLoggingCategory::setFilterRules(asked ? QStringLiteral("velquin.cachecleaner.debug=true")
                                               : QString());
        WriteFile(m_cache + "/a/entry", "e");
        DeleteFolderContents(m_cache);
        EXPECT_EQ(lines.isEmpty(), !asked) << lines.join('\n').toStdString();
    }
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
}

// As a player who is not root: a write-protected folder inside the cache is
// emptied too, and the cache folder itself stays, writable, for the web
// engine to write into next.
TEST(CacheCleanerAsPlayerTest, WriteProtectedFoldersAreEmptiedAndTheCacheStays)
{
    if (TestEnvironment::IsPlayerRun()) {
        EXPECT_EQ(DeleteFolderContents(qEnvironmentVariable("VELQUIN_TEST_CACHE")), 1);
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the files to another user";
    QTemporaryDir player(QDir::tempPath() + "/velquin-player-XXXXXX");
    const QString cache = player.path() + "/cache";
    WriteFile(cache + "/entry", "e");
    WriteFile(cache + "/locked/inner/entry", "e");
    WriteFile(cache + "/locked/entry", "e");
    ASSERT_EQ(QProcess::execute("chown", {"-R", "65534:65534", player.path()}), 0);
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(player.path(), readOnly | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(cache + "/locked/inner", readOnly));
    ASSERT_TRUE(QFile::setPermissions(cache + "/locked", readOnly));
    ASSERT_TRUE(QFile::setPermissions(cache, readOnly));

    QByteArray output;
    EXPECT_EQ(
        TestEnvironment::RunAsPlayer("CacheCleanerAsPlayerTest.*", {"VELQUIN_TEST_CACHE=" + cache}, &output),
        0)
        << output.toStdString();
    EXPECT_TRUE(QFileInfo(cache).isDir());
    EXPECT_TRUE(QFileInfo(cache).permissions() & QFile::WriteOwner);
    EXPECT_TRUE(QDir(cache).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}
} // namespace
