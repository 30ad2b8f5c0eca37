#include "TestEnvironment.h"

#include "update/CacheCleaner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using TestEnvironment::ReadFile;
using TestEnvironment::WriteFile;

namespace {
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
} // namespace
