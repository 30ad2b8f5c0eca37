#include "TestEnvironment.h"

#include "platform/AtomicCopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// A copier killed at any moment leaves the target whole, old or new; the
// temporary files of the killed copies go with the next copy into that folder.
TEST(AtomicCopyTest, CopierKilledAtRandomMomentsLeavesTheOldOrTheNewProgram)
{
    TestEnvironment::ClearHome();
    const QString folder = TestEnvironment::Home() + "/install";
    const QString target = folder + "/velquin";
    const QString source = TestEnvironment::Home() + "/new/velquin";
    const QByteArray oldProgram(1024 * 1024, 'o');
    QByteArray newProgram(1024 * 1024 + 4096, 'n');
    newProgram[12345] = 'x';
    TestEnvironment::WriteFile(source, newProgram);

    // Kill moments spread over the time a whole copy takes here.
    TestEnvironment::WriteFile(target, oldProgram);
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(CopyFileAtomically(source, target), 0);
    const qint64 copyMicroseconds = qMax<qint64>(timer.nsecsElapsed() / 1000, 1000);

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator generator(seed);
    int oldKept = 0;
    for (int round = 0; round < 200; ++round) {
        TestEnvironment::WriteFile(target, oldProgram);
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(CopyFileAtomically(source, target));
        ::usleep(useconds_t(generator.bounded(quint32(copyMicroseconds * 3 / 2))));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const QByteArray now = TestEnvironment::ReadFile(target);
        ASSERT_TRUE(now == oldProgram || now == newProgram) << "seed " << seed << ", round " << round;
        oldKept += now == oldProgram;
    }
    // Some kills must have hit a copy under way, or nothing was tried.
    EXPECT_GT(oldKept, 0);

    ASSERT_EQ(CopyFileAtomically(source, target), 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"velquin"});
}

// Two clients starting at once copy into one folder: each one's clean-up takes
// only what no running copy holds, so neither removes the other's temporary file.
TEST(AtomicCopyTest, CleanUpLeavesAnotherCopysTemporaryFile)
{
    TestEnvironment::ClearHome();
    const QString folder = TestEnvironment::Home() + "/install";
    const QString source = TestEnvironment::Home() + "/new/velquin";
    TestEnvironment::WriteFile(source, "new");
    const QString held = folder + "/.velquin-copy-AbC123";
    const QString stale = folder + "/.velquin-copy-dEf456";
    const QString other = folder + "/.velquin-copy-notours";
    for (const QString& path : {held, stale, other})
        TestEnvironment::WriteFile(path, "part");
    // The other copy, still writing: its file is open and locked.
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    EXPECT_EQ(CopyFileAtomically(source, folder + "/velquin"), 0);
    EXPECT_EQ(TestEnvironment::ReadFile(folder + "/velquin"), QByteArray("new"));
    EXPECT_TRUE(QFileInfo::exists(held)) << "a running copy's file was removed";
    EXPECT_FALSE(QFileInfo::exists(stale)) << "a dead copy's file stayed";
    EXPECT_TRUE(QFileInfo::exists(other)) << "a file not named like ours was removed";
    ::close(fd);
}
