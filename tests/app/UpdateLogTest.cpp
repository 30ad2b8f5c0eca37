/*
 * Checks the update log helpers against a cleared test home. The data folder path is found once
 * per run and ends in a slash. Each line has blank-padded date and time fields, and lines are
 * written as UTF-16LE with no byte-order mark, each ended by CRLF. Writing fails without creating
 * the res folder when that folder is absent, and trimming deletes only a log larger than the
 * limit. Each test starts from ClearHome, so the res folder exists only where a test calls
 * MakeResFolder.
 */
#include "TestEnvironment.h"

#include "app/DataFolder.h"
#include "app/UpdateLog.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Appends each UTF-16 code unit low byte first, so 's' (0x0073) becomes the bytes 0x73 0x00,
// matching what the log file must end with.
QByteArray Utf16Le(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return bytes;
}

class UpdateLogTest : public ::testing::Test
{
protected:
    void SetUp() override { TestEnvironment::ClearHome(); }
};
} // namespace

TEST_F(UpdateLogTest, DataFolderIsFoundOnceAndEndsInSeparator)
{
    const QString first = GetDataFolder();
    EXPECT_EQ(first, TestEnvironment::Home() + "/.local/share/VELT/");
    // Found once per run: a later change of the user's folders is not followed.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/elsewhere");
    EXPECT_EQ(GetDataFolder(), first);
    // Puts the saved value back so later tests in the same run see the environment they started
    // with.
    qputenv("XDG_DATA_HOME", dataHome);
}

TEST_F(UpdateLogTest, LineFieldsArePaddedWithBlanks)
{
    const QDateTime when(QDate(2014, 1, 5), QTime(1, 2, 3));
    // Single-digit month, day and time fields get a leading blank instead of a zero, so January 5
    // at 01:02:03 gives "2014- 1- 5  1: 2: 3".
    EXPECT_EQ(FormatUpdateLogLine(when, "msg"), QString("2014- 1- 5  1: 2: 3 : \tUpdateModule\tmsg"));
    const QDateTime late(QDate(2026, 12, 31), QTime(23, 59, 10));
    EXPECT_EQ(FormatUpdateLogLine(late, "升级"), QString("2026-12-31 23:59:10 : \tUpdateModule\t升级"));
}

TEST_F(UpdateLogTest, LinesAreUtf16LeWithoutMarkAndEndInCrLf)
{
    TestEnvironment::MakeResFolder();
    ASSERT_EQ(WriteUpdateLog("第一"), 0);
    ASSERT_EQ(WriteUpdateLog("second"), 0);
    const QByteArray bytes = TestEnvironment::ReadFile(UpdateLogPath());
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    const QStringList lines = text.split("\r\n");
    // Two lines that each end in CRLF split into three parts with the last one empty, which shows
    // the file ends with the separator.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("\tUpdateModule\t第一"));
    EXPECT_TRUE(lines[1].endsWith("\tUpdateModule\tsecond"));
    EXPECT_EQ(lines[2], QString());
    EXPECT_FALSE(bytes.startsWith("\xff\xfe"));
    EXPECT_TRUE(bytes.endsWith(Utf16Le("second\r\n")));
}

TEST_F(UpdateLogTest, MissingResFolderLosesTheLineAndCreatesNothing)
{
    EXPECT_EQ(WriteUpdateLog("lost"), -1);
    EXPECT_FALSE(QDir(GetDataFolder() + "res").exists());
}

TEST_F(UpdateLogTest, TrimDeletesOnlyLogsOverTenMebibytes)
{
    TestEnvironment::MakeResFolder();
    // A file exactly at the limit survives and one byte more is deleted, so the limit itself is
    // allowed.
    for (const auto& [size, survives] :
         {std::pair{kUpdateLogLimit, true}, std::pair{kUpdateLogLimit + 1, false}}) {
        QFile log(UpdateLogPath());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(log.resize(size));
        log.close();
        TrimUpdateLog();
        EXPECT_EQ(QFile::exists(UpdateLogPath()), survives) << size;
    }
    TrimUpdateLog(); // no file: nothing happens
}
