// The update's file is made afresh, never by opening what another program put there.
#include "platform/ExclusiveFile.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Another program of the player's puts a file of its own at the name again
// and again, the moment it is free: each creation either makes a new, empty
// file or fails, and never opens the planted one.
TEST(ExclusiveFileTest, AFilePlantedAtTheNameIsNeverOpened)
{
    TestEnvironment::ClearHome();
    const QString folder = TestEnvironment::Home() + "/cache";
    ASSERT_EQ(ExclusiveFile::MakePrivateFolder(folder), 0);
    const QByteArray planted = QFile::encodeName(TestEnvironment::Home() + "/planted");
    TestEnvironment::WriteFile(QFile::decodeName(planted), "planted");
    struct stat plantedStat = {};
    ASSERT_EQ(::stat(planted.constData(), &plantedStat), 0);
    const QByteArray name = QFile::encodeName(folder + "/update");

    std::atomic<bool> stop = false;
    std::thread planter([&] {
        while (!stop)
            ::link(planted.constData(), name.constData());
    });
    int created = 0;
    int opened = 0;
    for (int i = 0; i < 20000; ++i) {
        ExclusiveFile file;
        if (file.Create(folder, "update") != 0)
            continue;
        ++created;
        struct stat st = {};
        ASSERT_EQ(::fstat(file.Descriptor(), &st), 0);
        if (st.st_ino == plantedStat.st_ino || file.Size() != 0)
            ++opened;
        file.Close();
    }
    stop = true;
    planter.join();
    EXPECT_EQ(opened, 0) << "the planted file was opened " << opened << " times of " << created;
    EXPECT_EQ(TestEnvironment::ReadFile(QFile::decodeName(planted)), QByteArray("planted"));
}
} // namespace
