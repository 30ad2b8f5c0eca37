/*
 * Tests the INI settings file: lookups whose names ignore case, writes that keep every other byte
 * and the file's own line ends, refusal of oversize or unreadable files, byte-order-marked
 * encodings, and whole-file writes under concurrent and killed writers. Each fixture test starts
 * from an emptied temporary home with the res folder made, so SettingsFilePath points at a fresh
 * place; forked children write to that same path. The last test runs itself again as nobody to see
 * that an unreadable file is reported and left alone.
 */
#include "TestEnvironment.h"

#include "app/IniDocument.h"
#include "app/SettingsFile.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// CRLF line ends, and [Info] ahead of [Setting], which KeyLookupStopsAtTheNextSection relies on.
const QByteArray kDefaults =
    "[Info]\r\ncode=\r\npwd=\r\nrem=1\r\n[Setting]\r\nsoundoff=0\r\nautostart=0\r\n"
    "autologin=0\r\nscreenshots=Ctrl+Shift+A\r\nscreentoggle=F10\r\nfullscreen=F11\r\n";

class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::ClearHome();
        // The res folder must exist, since a write into a missing folder is lost.
        TestEnvironment::MakeResFolder();
    }
    void Store(const QByteArray& bytes) { TestEnvironment::WriteFile(SettingsFilePath(), bytes); }
    QByteArray Stored() { return TestEnvironment::ReadFile(SettingsFilePath()); }
};
} // namespace

TEST_F(SettingsFileTest, MissingFileGivesEachReadersDefault)
{
    // With no file every reader gets the default it passes, whatever the key.
    EXPECT_EQ(ReadSetting("Setting", "soundoff", "0"), "0");
    EXPECT_EQ(ReadSetting("Setting", "start", "-1"), "-1");
    EXPECT_EQ(ReadSetting("Setting", "screentoggle", "0"), "0");
    EXPECT_TRUE(SettingsFilePath().endsWith("/VELT/res/systemset.ini"));
}

TEST_F(SettingsFileTest, NamesMatchWithoutCaseAndValueFollowsFirstEquals)
{
    // Section and key differ in case from the lookups; the value keeps everything after the first
    // equals sign, and the same key in [Other] stays apart.
    Store("[setting]\r\nSoundOff=1\r\nurl=a=b=c\r\n[Other]\r\nsoundoff=7\r\n");
    EXPECT_EQ(ReadSetting("Setting", "soundoff", "0"), "1");
    EXPECT_EQ(ReadSetting("SETTING", "URL", ""), "a=b=c");
    EXPECT_EQ(ReadSetting("Other", "soundoff", ""), "7");
    EXPECT_EQ(ReadSetting("Setting", "absent", "dflt"), "dflt");
}

TEST_F(SettingsFileTest, LongValuesAreCutTo259Characters)
{
    Store("[Setting]\r\nlong=" + QByteArray(300, 'x') + "\r\n");
    // 300 characters stored, 259 returned.
    EXPECT_EQ(ReadSetting("Setting", "long", "").size(), 259);
}

TEST_F(SettingsFileTest, WritesReplaceInPlaceOrAppendAndKeepEverythingElse)
{
    Store(kDefaults);
    // The stored key keeps its own spelling and only its value changes; start goes at the end of
    // [Setting], the last section, and [New] is made after it.
    WriteSetting("Setting", "SOUNDOFF", "1");
    WriteSetting("Setting", "start", QString::number(1001));
    WriteSetting("New", "k", "v");
    QByteArray expected = kDefaults;
    expected.replace("soundoff=0", "soundoff=1");
    expected += "start=1001\r\n[New]\r\nk=v\r\n";
    EXPECT_EQ(Stored(), expected);
}

TEST_F(SettingsFileTest, AddedLinesEndAsTheFilesOwnLinesDo)
{
    // Each round uses one of three line ends and leaves the last line unended; the trace shows the
    // ending in hex so a failure names it.
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        SCOPED_TRACE(end.toHex().toStdString());
        Store("[Setting]" + end + "soundoff=0" + end + "[Info]" + end + "code=a");
        WriteSetting("Setting", "autologin", "1");
        WriteSetting("Info", "rem", "1");
        WriteSetting("New", "k", "v");
        // The last line gets its missing end before the first added line, and every added line,
        // section header included, ends as the file's lines do.
        EXPECT_EQ(Stored(), "[Setting]" + end + "soundoff=0" + end + "autologin=1" + end + "[Info]" + end +
                                "code=a" + end + "rem=1" + end + "[New]" + end + "k=v" + end);
    }
}

TEST_F(SettingsFileTest, KeyIsAppendedAtTheEndOfItsSectionNotTheFile)
{
    Store("[Info]\r\na=1\r\n\r\n[Setting]\r\nb=2\r\n");
    // The new key goes right after the last key of [Info], before the blank line.
    WriteSetting("Info", "c", "3");
    EXPECT_EQ(Stored(), QByteArray("[Info]\r\na=1\r\nc=3\r\n\r\n[Setting]\r\nb=2\r\n"));
}

TEST_F(SettingsFileTest, MissingFileIsCreatedButMissingFolderLosesTheWrite)
{
    WriteSetting("Setting", "start", "1001");
    // A missing file is made holding just the section and key, with CRLF.
    EXPECT_EQ(Stored(), QByteArray("[Setting]\r\nstart=1001\r\n"));
    // ClearHome removes the res folder too, so the second write has nowhere to go.
    TestEnvironment::ClearHome();
    WriteSetting("Setting", "start", "1001");
    EXPECT_FALSE(QFile::exists(SettingsFilePath()));
}

// Files a person or another program may have left behind: none may crash the
// reader, and a write must keep every other line as it was.
TEST_F(SettingsFileTest, BadFilesReadWithoutCrashAndWritesKeepOtherLines)
{
    // A NUL inside a key name; subtracting one keeps that NUL and drops only the terminator.
    static const char kWithNul[] = "[Setting]\r\nso\0undoff=1\r\nsoundoff=1\r\n";
    const QList<QByteArray> files = {
        "garbage\x01\x02\r\n=novalue\r\n[broken\r\n[Setting]\r\nsoundoff=1\r\n",
        "soundoff=9\r\nno sections at all\r\n",
        QByteArray::fromRawData(kWithNul, sizeof kWithNul - 1),
        "[Setting]\rsoundoff=1\rautostart=1",
        "[Setting]\nhuge=" + QByteArray(kSettingsFileMax - 100, 'y') + "\nsoundoff=1\n",
    };
    for (const QByteArray& file : files) {
        Store(file);
        const QString before = ReadSetting("Setting", "soundoff", "0");
        WriteSetting("Setting", "autologin", "1");
        // The added line ends as the file's lines do.
        const QByteArray end = file.contains("\r\n") ? "\r\n" : file.contains('\r') ? "\r" : "\n";
        QByteArray stripped = Stored();
        stripped.replace("autologin=1" + end, "");
        // Taking the added line out must give the file back, perhaps with its last line end
        // supplied or with a [Setting] header the write had to add.
        EXPECT_TRUE(stripped == file || stripped == file + end || stripped == file + "[Setting]" + end)
            << file.left(40).toStdString();
        // The write must not change what was read before it.
        EXPECT_EQ(ReadSetting("Setting", "soundoff", "0"), before);
        EXPECT_EQ(ReadSetting("Setting", "autologin", "0"), "1");
    }
}

TEST_F(SettingsFileTest, KeyLookupStopsAtTheNextSection)
{
    // [Info] comes first in the defaults: a lookup that ran on would read [Setting]'s keys.
    Store(kDefaults);
    // [Info] has no soundoff or fullscreen, so the lookup gets the default instead of running on
    // into [Setting].
    EXPECT_EQ(ReadSetting("Info", "soundoff", "none"), "none");
    EXPECT_EQ(ReadSetting("Info", "fullscreen", "none"), "none");
    EXPECT_EQ(ReadSetting("Info", "rem", "none"), "1");
}

// A damaged file or a runaway writer must neither cost the client its memory nor
// be replaced by one key: its readers get their defaults.
TEST_F(SettingsFileTest, FilesOverOneMebibyteAreNotReadAndNeverReplaced)
{
    const QByteArray head = "[Setting]\r\nsoundoff=1\r\n";
    // Two mebibytes drawn from a fixed set of characters, seeded with 7 so every run draws the
    // same bytes.
    QByteArray garbage(2 * 1024 * 1024, '\0');
    QRandomGenerator generator(7);
    for (char& c : garbage)
        c = "\n\r[]=ab\x01\xff"[generator.bounded(10)];
    struct Case
    {
        QByteArray file;
        bool readable;
    };
    const Case cases[] = {
        {head + QByteArray(kSettingsFileMax - head.size(), '\n'), true},
        {head + QByteArray(kSettingsFileMax - head.size() + 1, '\n'), false},
        {head + garbage, false},
    };
    for (const Case& c : cases) {
        Store(c.file);
        EXPECT_EQ(ReadSetting("Setting", "soundoff", "0"), c.readable ? "1" : "0") << c.file.size();
        EXPECT_EQ(WriteSetting("Setting", "autologin", "1"), c.readable) << c.file.size();
        if (!c.readable) {
            // An oversize file stays byte for byte as it was, and the write reports false.
            EXPECT_EQ(Stored(), c.file);
        }
    }
}

// Windows editors save with a byte-order mark, or as UTF-16LE: the file is read
// as such and written back the same way, the first section included.
TEST_F(SettingsFileTest, MarkedFilesAreReadAndWrittenBackInTheirEncoding)
{
    const QString before = QStringLiteral("[Setting]\r\nsoundoff=1\r\n[Info]\r\ncode=玩家\r\n");
    const QString after = QStringLiteral("[Setting]\r\nsoundoff=1\r\nautologin=1\r\n[Info]\r\ncode=玩家\r\n");
    QStringEncoder utf16(QStringConverter::Utf16LE);
    // UTF-16LE text behind its FF FE mark.
    const auto asUtf16 = [&utf16](const QString& text) { return "\xFF\xFE" + QByteArray(utf16(text)); };
    struct Case
    {
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF" + before.toUtf8(), "\xEF\xBB\xBF" + after.toUtf8()},
        {asUtf16(before), asUtf16(after)},
    };
    for (const Case& c : cases) {
        Store(c.before);
        EXPECT_EQ(ReadSetting("Setting", "soundoff", "0"), "1");
        EXPECT_EQ(ReadSetting("Info", "code", ""), "玩家");
        EXPECT_TRUE(WriteSetting("Setting", "autologin", "1"));
        EXPECT_EQ(Stored(), c.after) << Stored().toHex().toStdString();
    }
}

TEST_F(SettingsFileTest, LineBreaksAndNulAreRefusedAndNothingIsWritten)
{
    const QString nul(QChar(u'\0'));
    // Each text holds a line break or a NUL that would split or cut a line; the first would add an
    // [Info] section with a pwd key.
    const QStringList bad = {"1\r\n[Info]\r\npwd=x", "a\nb", "a\rb", "a" + nul + "b"};
    Store(kDefaults);
    for (const QString& text : bad) {
        // Such text is refused as a value, as a key and as a section name.
        EXPECT_FALSE(WriteSetting("Setting", "soundoff", text));
        EXPECT_FALSE(WriteSetting("Setting", text, "1"));
        EXPECT_FALSE(WriteSetting(text, "soundoff", "1"));
    }
    EXPECT_EQ(Stored(), kDefaults);
    // Equals signs and brackets inside a value are accepted, since the value runs to the line end.
    EXPECT_TRUE(WriteSetting("Setting", "soundoff", "1 = [x]"));
}

namespace {
// Runs `write` in a child process; its pid.
template <typename Write> pid_t InChild(Write write)
{
    // The child runs write and leaves with _exit, which skips static destructors such as the one
    // that removes the temporary home.
    const pid_t pid = ::fork();
    if (pid == 0) {
        write();
        ::_exit(0);
    }
    return pid;
}
} // namespace

// Players run one client per account, all on the same settings file.
TEST_F(SettingsFileTest, ConcurrentWritersLoseNoKey)
{
    Store(kDefaults);
    // Four processes each add 100 distinct keys to [Setting] at once; afterwards all 400 must read
    // back with their values.
    constexpr int kWriters = 4;
    constexpr int kKeys = 100;
    QList<pid_t> children;
    for (int w = 0; w < kWriters; ++w)
        children << InChild([w] {
            for (int k = 0; k < kKeys; ++k)
                WriteSetting("Setting", QStringLiteral("w%1k%2").arg(w).arg(k), QString::number(k));
        });
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Each child must have exited normally with status 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(ReadSetting("Setting", QStringLiteral("w%1k%2").arg(w).arg(k), "lost"),
                      QString::number(k));
    // A key from the defaults keeps its value through all the rewrites.
    EXPECT_EQ(ReadSetting("Setting", "fullscreen", ""), "F11");
}

// A writer killed at any moment leaves the old file or the new one, never a
// mix: every key written before stays readable.
TEST_F(SettingsFileTest, WriterKilledAtRandomMomentsLeavesAWholeFile)
{
    Store(kDefaults);
    // A new seed each run, printed on failure so the timing can be repeated.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator generator(seed);
    QStringList written;
    for (int round = 0; round < 200; ++round) {
        // The child sends one byte through the pipe for each write that returned.
        int confirm[2];
        ASSERT_EQ(::pipe(confirm), 0);
        const QString key = QStringLiteral("round%1").arg(round);
        // The forked child works on its own copy of confirm and key, captured by reference.
        const pid_t child = InChild([&] {
            ::close(confirm[0]);
            // The child keeps writing the same key with a rising number until the parent kills it.
            for (int n = 0;; ++n) {
                WriteSetting("Setting", key, QString::number(n));
                // One byte per write that returned: the parent then knows the key is in.
                if (::write(confirm[1], "w", 1) != 1)
                    break;
            }
        });
        ::close(confirm[1]);
        ::usleep(useconds_t(generator.bounded(4000)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // One byte read means at least one write of this round's key returned before the kill, so
        // that key must now be in the file.
        char byte = 0;
        if (::read(confirm[0], &byte, 1) == 1)
            written << key;
        ::close(confirm[0]);

        const QByteArray file = Stored();
        // Whatever moment the kill struck, the file must still start with the defaults and end
        // with a whole line.
        ASSERT_TRUE(file.startsWith(kDefaults) && file.endsWith("\r\n"))
            << "seed " << seed << ", round " << round;
        // Every key confirmed in this or an earlier round must still read back.
        for (const QString& done : written)
            ASSERT_NE(ReadSetting("Setting", done, "lost"), "lost")
                << "seed " << seed << ", " << done.toStdString();
    }
    // At least one of the 200 rounds must have let a write finish, or the test showed nothing.
    EXPECT_FALSE(written.isEmpty());
}

TEST(IniDocumentTest, CrOnlyLinesAndMissingFinalLineEndAreKept)
{
    // A file that ends lines with CR alone and lacks an end on its last line.
    IniDocument doc = IniDocument::FromBytes("[Setting]\rsoundoff=1\rautostart=1");
    EXPECT_EQ(doc.Value("Setting", "autostart"), QString("1"));
    doc.SetValue("Setting", "autologin", "0");
    // The last line gets its missing CR before the new line, which ends in CR as well.
    EXPECT_EQ(doc.ToBytes(), QByteArray("[Setting]\rsoundoff=1\rautostart=1\rautologin=0\r"));
}

// As a player who is not root: a settings file the player cannot read is
// reported and left as it is, never replaced by the one key being written.
TEST(SettingsFileAsPlayerTest, AnUnreadableFileIsReportedAndLeftAsItIs)
{
    // Inside the run as nobody: the data folder points at the prepared folder, and the write must
    // fail.
    if (TestEnvironment::IsPlayerRun()) {
        qputenv("XDG_DATA_HOME", qgetenv("VELQUIN_TEST_DATA"));
        EXPECT_FALSE(WriteSetting("Setting", "autologin", "1"));
        return;
    }
    // Only root can hand the file to another user, so other users skip.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the file to another user";
    QTemporaryDir player(QDir::tempPath() + "/velquin-player-XXXXXX");
    const QString settings = player.path() + "/VELT/res/systemset.ini";
    TestEnvironment::WriteFile(settings, kDefaults);
    // The folder goes to nobody's user and group and is opened to others, while the settings file
    // itself is left with no permissions at all.
    ASSERT_EQ(QProcess::execute("chown", {"-R", "65534:65534", player.path()}), 0);
    ASSERT_TRUE(QFile::setPermissions(player.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                         QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(settings, QFileDevice::Permissions()));

    QByteArray output;
    // The run takes only this test; it exits 0 when its expectation held.
    EXPECT_EQ(TestEnvironment::RunAsPlayer("SettingsFileAsPlayerTest.*",
                                           {"VELQUIN_TEST_DATA=" + player.path()}, &output),
              0)
        << output.toStdString();
    // The client must have logged that it could not read the file.
    EXPECT_TRUE(output.contains("cannot read the settings file")) << output.toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(settings), kDefaults);
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(settings).constData(), &info), 0);
    // The file keeps both its contents and its mode with no permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0u);
}
