#include "TestEnvironment.h"

#include "app/IniDocument.h"
#include "app/SettingsFile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
const QByteArray kDefaults =
    "[Info]\r\ncode=\r\npwd=\r\nrem=1\r\n[Setting]\r\nsoundoff=0\r\nautostart=0\r\n"
    "autologin=0\r\nscreenshots=Ctrl+Shift+A\r\nscreentoggle=F10\r\nfullscreen=F11\r\n";

class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
    }
    void Store(const QByteArray& bytes) { TestEnvironment::WriteFile(SettingsFilePath(), bytes); }
    QByteArray Stored() { return TestEnvironment::ReadFile(SettingsFilePath()); }
};
} // namespace

TEST_F(SettingsFileTest, MissingFileGivesEachReadersDefault)
{
    EXPECT_EQ(ReadSetting("Setting", "soundoff", "0"), "0");
    EXPECT_EQ(ReadSetting("Setting", "start", "-1"), "-1");
    EXPECT_EQ(ReadSetting("Setting", "screentoggle", "0"), "0");
    EXPECT_TRUE(SettingsFilePath().endsWith("/VELT/res/systemset.ini"));
}

TEST_F(SettingsFileTest, NamesMatchWithoutCaseAndValueFollowsFirstEquals)
{
    Store("[setting]\r\nSoundOff=1\r\nurl=a=b=c\r\n[Other]\r\nsoundoff=7\r\n");
    EXPECT_EQ(ReadSetting("Setting", "soundoff", "0"), "1");
    EXPECT_EQ(ReadSetting("SETTING", "URL", ""), "a=b=c");
    EXPECT_EQ(ReadSetting("Other", "soundoff", ""), "7");
    EXPECT_EQ(ReadSetting("Setting", "absent", "dflt"), "dflt");
}

TEST_F(SettingsFileTest, LongValuesAreCutTo259Characters)
{
    Store("[Setting]\r\nlong=" + QByteArray(300, 'x') + "\r\n");
    EXPECT_EQ(ReadSetting("Setting", "long", "").size(), 259);
}

TEST_F(SettingsFileTest, WritesReplaceInPlaceOrAppendAndKeepEverythingElse)
{
    Store(kDefaults);
    WriteSetting("Setting", "SOUNDOFF", "1");
    WriteSetting("Setting", "start", QString::number(1001));
    WriteSetting("New", "k", "v");
    QByteArray expected = kDefaults;
    expected.replace("soundoff=0", "soundoff=1");
    expected += "start=1001\r\n[New]\r\nk=v\r\n";
    EXPECT_EQ(Stored(), expected);
}

TEST_F(SettingsFileTest, KeyIsAppendedAtTheEndOfItsSectionNotTheFile)
{
    Store("[Info]\r\na=1\r\n\r\n[Setting]\r\nb=2\r\n");
    WriteSetting("Info", "c", "3");
    EXPECT_EQ(Stored(), QByteArray("[Info]\r\na=1\r\nc=3\r\n\r\n[Setting]\r\nb=2\r\n"));
}

TEST_F(SettingsFileTest, MissingFileIsCreatedButMissingFolderLosesTheWrite)
{
    WriteSetting("Setting", "start", "1001");
    EXPECT_EQ(Stored(), QByteArray("[Setting]\r\nstart=1001\r\n"));
    TestEnvironment::ClearHome();
    WriteSetting("Setting", "start", "1001");
    EXPECT_FALSE(QFile::exists(SettingsFilePath()));
}

// Files a person or another program may have left behind: none may crash the
// reader, and a write must keep every other line as it was.
TEST_F(SettingsFileTest, BadFilesReadWithoutCrashAndWritesKeepOtherLines)
{
    static const char kWithNul[] = "[Setting]\r\nso\0undoff=1\r\nsoundoff=1\r\n";
    const QList<QByteArray> files = {
        "garbage\x01\x02\r\n=novalue\r\n[broken\r\n[Setting]\r\nsoundoff=1\r\n",
        "soundoff=9\r\nno sections at all\r\n",
        QByteArray::fromRawData(kWithNul, sizeof kWithNul - 1),
        "[Setting]\rsoundoff=1\rautostart=1",
        "[Setting]\nhuge=" + QByteArray(10 * 1024 * 1024, 'y') + "\nsoundoff=1\n",
    };
    for (const QByteArray& file : files) {
        Store(file);
        const QString before = ReadSetting("Setting", "soundoff", "0");
        WriteSetting("Setting", "autologin", "1");
        QByteArray stripped = Stored();
        stripped.replace("autologin=1\r\n", "");
        EXPECT_TRUE(stripped == file || stripped == file + "\r\n" || stripped == file + "[Setting]\r\n")
            << file.left(40).toStdString();
        EXPECT_EQ(ReadSetting("Setting", "soundoff", "0"), before);
        EXPECT_EQ(ReadSetting("Setting", "autologin", "0"), "1");
    }
}

TEST(IniDocumentTest, CrOnlyLinesAndMissingFinalLineEndAreKept)
{
    IniDocument doc = IniDocument::FromBytes("[Setting]\rsoundoff=1\rautostart=1");
    EXPECT_EQ(doc.Value("Setting", "autostart"), QString("1"));
    doc.SetValue("Setting", "autologin", "0");
    EXPECT_EQ(doc.ToBytes(), QByteArray("[Setting]\rsoundoff=1\rautostart=1\r\nautologin=0\r\n"));
}
