/*
 * Tests the file helpers: the version text read from ELF programs, MD5 digests as hex text, and
 * glued version numbers. Fixtures are written below the temporary home, so each test reads only
 * files it made itself.
 */
#include "TestEnvironment.h"

#include "app/FileUtils.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

namespace {
QString Md5Text(const QString& path)
{
    QString digest;
    // GetFileMd5Text fills an out-parameter; starting from an empty string shows what it leaves
    // when it cannot read.
    GetFileMd5Text(path, digest);
    return digest;
}

QString Fixture(const QString& name, const QByteArray& bytes)
{
    const QString path = TestEnvironment::Home() + "/fixtures/" + name;
    TestEnvironment::WriteFile(path, bytes);
    return path;
}
} // namespace

TEST(FileVersionTest, ProgramCarriesItsVersionAndOtherFilesDoNot)
{
    EXPECT_EQ(GetFileVersionText(TestEnvironment::ClientProgram()), "1.0.0.9");
    // An ELF file without the client's version and a file that is not ELF both give the same fixed
    // text; a missing path or an empty name give an empty string.
    EXPECT_EQ(GetFileVersionText("/bin/sh"), "None VerSion Supprot");
    EXPECT_EQ(GetFileVersionText(Fixture("text", "not an ELF file")), "None VerSion Supprot");
    EXPECT_EQ(GetFileVersionText(TestEnvironment::Home() + "/no-such-file"), QString());
    EXPECT_EQ(GetFileVersionText(QString()), QString());
}

// ELF files cut short or lying about where their sections are must give a text, not a crash.
TEST(FileVersionTest, DamagedElfFilesYieldAText)
{
    const QByteArray program = TestEnvironment::ReadFile(TestEnvironment::ClientProgram());
    ASSERT_GT(program.size(), 4096);
    QByteArray lying = program;
    // e_shoff (offset 0x28 in a 64-bit header) pointed far past the end of the file.
    const quint64 farAway = 0x7fffffff00ull;
    memcpy(lying.data() + 0x28, &farAway, sizeof farAway);
    QByteArray wrongNames = program;
    const quint16 badIndex = 0xfff0; // e_shstrndx
    // e_shstrndx is the index of the section-name table; here it names a section the file does not
    // hold.
    memcpy(wrongNames.data() + 0x3e, &badIndex, sizeof badIndex);
    // The header alone, half the file, the two lying headers, and a file too short for any header:
    // each must give the fixed text or the real version.
    const QList<QByteArray> damaged = {program.left(64), program.left(program.size() / 2), lying, wrongNames,
                                       program.left(4)};
    int i = 0;
    for (const QByteArray& bytes : damaged) {
        const QString text = GetFileVersionText(Fixture(QString("damaged%1").arg(i++), bytes));
        EXPECT_TRUE(text == "None VerSion Supprot" || text == "1.0.0.9") << text.toStdString();
    }
}

TEST(FileMd5Test, DigestMatchesStandardMd5)
{
    EXPECT_EQ(Md5Text(Fixture("empty", {})), "d41d8cd98f00b204e9800998ecf8427e");
    // Three mebibytes plus 17 bytes of a repeating pattern, compared with Qt's own MD5 of the same
    // bytes.
    QByteArray big(3 * (1 << 20) + 17, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 + 7);
    EXPECT_EQ(Md5Text(Fixture("big", big)),
              QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex()));
}

TEST(FileMd5Test, UnreadableFileLeavesTextAsItWas)
{
    QString digest;
    GetFileMd5Text(TestEnvironment::Home() + "/no-such-file", digest);
    EXPECT_TRUE(digest.isEmpty());
    // Neither a missing file nor a folder changes the text.
    GetFileMd5Text(TestEnvironment::Home(), digest); // a folder
    EXPECT_TRUE(digest.isEmpty());
}

TEST(GluedVersionTest, DotsRemovedLeadingDigitsRead)
{
    const std::pair<const char*, qint64> cases[] = {
        {"1.0.0.9", 1009}, {"1.0.0.10", 10010}, {"", 0}, {"None VerSion Supprot", 0}, {"2.1x.3", 21}};
    for (const auto& [text, number] : cases)
        EXPECT_EQ(GluedVersionNumber(text), number) << text;
}
