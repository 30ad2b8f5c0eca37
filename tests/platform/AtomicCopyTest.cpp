#include "TestEnvironment.h"

#include "platform/AtomicCopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <csignal>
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
