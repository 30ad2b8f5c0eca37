/*
 * Checks the first-run preparation of the data folder and the zip extractor it relies on. Each
 * FirstRunSetupTest starts from an emptied home that holds only a Desktop folder. It then calls
 * SetupDataFolder or one of its steps and checks the settings file, the program copy and the
 * desktop launcher that result. One test runs the test binary again from a folder whose name is
 * not UTF-8, with HOME and the XDG folders pointed at a temporary home. The archive tests build
 * real zip bytes with minizip's writer and check what ExtractZipArchive writes, counts and refuses
 * inside a sandbox folder.
 */
#include "TestEnvironment.h"

#include "app/DataFolder.h"
#include "app/SettingsFile.h"
#include "login/FirstRunSetup.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zip.h>

// Readable failure messages for texts and lists of texts.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {
// These are the defaults for a clean profile. Every expected settings file below is a text
// followed by the marker line start=1001, which is appended whether the settings came from these
// defaults or already existed.
const QByteArray kDefaults =
    "[Info]\r\ncode=\r\npwd=\r\nrem=1\r\n[Setting]\r\nsoundoff=0\r\nautostart=0\r\n"
    "autologin=0\r\nscreenshots=Ctrl+Shift+A\r\nscreentoggle=F10\r\nfullscreen=F11\r\n";

QString DataFolder()
{
    // The data folder path ends in a separator, and chopped(1) drops it so that paths below can be
    // joined with "/".
    return GetDataFolder().chopped(1);
}

QString ProgramCopy()
{
    // The copy keeps the running program's own file name inside the data folder.
    return DataFolder() + "/" + QFileInfo(Paths::OwnProgramPath()).fileName();
}

QString Launcher()
{
    // The launcher only appears when the Desktop folder exists, as the test with the deleted
    // Desktop shows.
    return TestEnvironment::Home() + "/Desktop/VELT《Solvane》.desktop";
}

class FirstRunSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::ClearHome();
        // Desktop is recreated after ClearHome because no launcher is written without it.
        QDir().mkpath(TestEnvironment::Home() + "/Desktop");
    }
};
} // namespace

TEST_F(FirstRunSetupTest, CleanProfileGetsDefaultsProgramCopyAndLauncher)
{
    SetupDataFolder();

    EXPECT_EQ(TestEnvironment::ReadFile(SettingsFilePath()), kDefaults + "start=1001\r\n");
    const QByteArray program = TestEnvironment::ReadFile(Paths::OwnProgramPath());
    // An empty read would let the comparison below pass even with both files missing.
    ASSERT_FALSE(program.isEmpty());
    EXPECT_TRUE(TestEnvironment::ReadFile(ProgramCopy()) == program);
    EXPECT_TRUE(QFileInfo(ProgramCopy()).isExecutable());
    const QByteArray launcher = TestEnvironment::ReadFile(Launcher());
    // The Exec line names the copy's path in local file-name encoding, followed by the argument 1,
    // so the launcher starts the copy rather than the program that made it.
    EXPECT_TRUE(launcher.contains("\nExec=" + QFile::encodeName(ProgramCopy()) + " 1\n"))
        << launcher.toStdString();
    EXPECT_TRUE(QFileInfo(Launcher()).permissions() & QFile::ExeOwner);
}

// No room for the program copy (here a file size limit stands in for a full
// disk): no launcher is written, as it would name a program that is not there.
TEST_F(FirstRunSetupTest, NoCopyNoLauncher)
{
    PrepareDataFolder();
    struct rlimit before = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Past RLIMIT_FSIZE the kernel sends SIGXFSZ, whose default action ends the process. While it
    // is ignored, the oversized write just fails and InstallProgramCopy sees the failure.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // 64 KiB is smaller than the program, so the copy cannot be completed.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    InstallProgramCopy();
    ::setrlimit(RLIMIT_FSIZE, &before);
    // The handler is restored only after the limit, so no write in between can be killed. Both are
    // restored before any expectation, so later tests run with the originals.
    std::signal(SIGXFSZ, previous);

    // A cut-off copy is not left behind either.
    EXPECT_FALSE(QFileInfo::exists(ProgramCopy()));
    EXPECT_FALSE(QFileInfo::exists(Launcher()));
    // With room again, both come.
    InstallProgramCopy();
    EXPECT_TRUE(QFileInfo(ProgramCopy()).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(Launcher()));
}

// Started from a folder whose name is not UTF-8: the copy is still made (from
// the running file itself, under the product's name), and the launcher names it.
TEST(FirstRunSetupOddFolderTest, CopyAndLauncherFromAFolderNotNamedInUtf8)
{
    // This is the child run. The parent half below starts this same binary from the odd folder
    // with this variable set, and reads the child's exit code.
    if (qgetenv("VELQUIN_ODD_RUN") == "1") {
        const QByteArray home = qgetenv("VELQUIN_TEST_HOME");
        // HOME and the XDG folders point into the parent's temporary home before
        // InstallProgramCopy runs, so the data folder and Desktop it uses are the ones the parent
        // checks.
        qputenv("HOME", home);
        qputenv("XDG_DATA_HOME", home + "/.local/share");
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        InstallProgramCopy();
        return;
    }
    // This is the parent run. Everything lives under a folder that QTemporaryDir removes when the
    // test ends.
    QTemporaryDir base(QDir::tempPath() + "/velquin-odd-XXXXXX");
    const QString home = base.path() + "/home";
    QDir().mkpath(home + "/Desktop");
    // The Desktop and the VELT data folder under the redirected XDG_DATA_HOME are made ahead of
    // the child run.
    QDir().mkpath(home + "/.local/share/VELT");
    // /proc/self/exe resolves to the running binary, which the shell copies into the odd folder.
    const QString self = QFileInfo("/proc/self/exe").symLinkTarget();
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VELQUIN_ODD_RUN", "1");
    environment.insert("VELQUIN_TEST_HOME", home);
    run.setProcessEnvironment(environment);
    // Merged output lets the child's whole log appear in the failure message.
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The byte goes in through the shell: a text cannot carry it.
    run.start("/bin/sh", {"-c",
                          "odd=\"$1/odd$(printf '\\377')\" && mkdir \"$odd\" && cp \"$2\" \"$odd/\" && "
                          "exec \"$odd/$(basename \"$2\")\" --gtest_filter=FirstRunSetupOddFolderTest.*",
                          "sh", base.path(), self});
    // The script makes the folder, copies the binary into it and execs it filtered to this test,
    // so the child half above runs. The 60 s wait bounds the whole child run.
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAll().toStdString();

    const QString copy = home + "/.local/share/VELT/velquin";
    // The copy must equal the bytes the child ran, which were copied unchanged from self.
    EXPECT_EQ(TestEnvironment::ReadFile(copy), TestEnvironment::ReadFile(self));
    const QByteArray launcher = TestEnvironment::ReadFile(home + "/Desktop/VELT《Solvane》.desktop");
    EXPECT_TRUE(launcher.contains("\nExec=" + QFile::encodeName(copy) + " 1\n")) << launcher.toStdString();
}

TEST_F(FirstRunSetupTest, ExistingSettingsKeepTheirValuesAndGetTheMarker)
{
    const QByteArray own = "[Setting]\r\nsoundoff=1\r\nfullscreen=F9\r\n";
    const QString res = TestEnvironment::MakeResFolder();
    TestEnvironment::WriteFile(SettingsFilePath(), own);
    // This is a leftover archive, which SetupDataFolder is expected to remove.
    TestEnvironment::WriteFile(res + "/data.zip", "left over");

    SetupDataFolder();

    // Existing values are kept as written, and only the marker line is appended.
    EXPECT_EQ(TestEnvironment::ReadFile(SettingsFilePath()), own + "start=1001\r\n");
    EXPECT_FALSE(QFileInfo::exists(res + "/data.zip"));
    EXPECT_TRUE(QFileInfo::exists(Launcher()));
}

TEST_F(FirstRunSetupTest, MarkerSkipsTheArchiveEntirely)
{
    const QByteArray marked = "[Setting]\r\nstart=1001\r\n";
    const QString res = TestEnvironment::MakeResFolder();
    TestEnvironment::WriteFile(SettingsFilePath(), marked);
    TestEnvironment::WriteFile(res + "/data.zip", "left over");

    // With the marker present, the archive is never touched, so even this bogus data.zip stays in
    // place.
    UnpackDefaultSettings(DataFolder());

    EXPECT_EQ(TestEnvironment::ReadFile(SettingsFilePath()), marked);
    EXPECT_TRUE(QFileInfo::exists(res + "/data.zip"));
}

TEST_F(FirstRunSetupTest, DeletedSettingsAreUnpackedAgainAndMissingDesktopMakesNoLauncher)
{
    SetupDataFolder();
    QFile::remove(SettingsFilePath());
    // With the Desktop also gone, the second run must not recreate it just to hold the launcher.
    QDir(TestEnvironment::Home() + "/Desktop").removeRecursively();

    SetupDataFolder();

    // The missing settings are unpacked again from the defaults, with the marker.
    EXPECT_EQ(TestEnvironment::ReadFile(SettingsFilePath()), kDefaults + "start=1001\r\n");
    EXPECT_FALSE(QFileInfo::exists(TestEnvironment::Home() + "/Desktop"));
}

// Programs carrying 1.0.0.8, 1.0.0.9 and 1.0.0.10 are built beside this test.
TEST_F(FirstRunSetupTest, ProgramCopyIsReplacedOnlyWhenOlderOrUnversioned)
{
    const auto versioned = [](const char* version) {
        // VERSIONED_PROGRAM_DIR comes from the build. Versions appear in file names with
        // underscores.
        return QStringLiteral(VERSIONED_PROGRAM_DIR "/velquin_versioned_program_%1").arg(version);
    };
    const QString running = versioned("1_0_0_9");
    const QByteArray runningBytes = TestEnvironment::ReadFile(running);
    const QString copy = TestEnvironment::Home() + "/copy/velquin";
    struct Case
    {
        const char* what;
        QByteArray copyBytes; // empty: no copy yet
        bool replaced;
    };
    const Case cases[] = {
        {"no copy", {}, true},
        {"no version", "#!/bin/sh\n", true},
        {"older", TestEnvironment::ReadFile(versioned("1_0_0_8")), true},
        {"glued digits larger", TestEnvironment::ReadFile(versioned("1_0_0_10")), false},
        {"same version", TestEnvironment::ReadFile(running) + QByteArray("tail"), false},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty folder.
        QDir(TestEnvironment::Home() + "/copy").removeRecursively();
        QDir().mkpath(TestEnvironment::Home() + "/copy");
        if (!c.copyBytes.isEmpty())
            TestEnvironment::WriteFile(copy, c.copyBytes);
        RefreshProgramCopy(running, copy);
        const QByteArray after = TestEnvironment::ReadFile(copy);
        EXPECT_EQ(after == runningBytes, c.replaced) << c.what;
        if (!c.replaced) {
            // A copy that is kept must be untouched, byte for byte.
            EXPECT_TRUE(after == c.copyBytes) << c.what;
        }
    }

    // Started from the copy itself: the file is left alone.
    QDir().mkpath(TestEnvironment::Home() + "/copy");
    TestEnvironment::WriteFile(copy, "#!/bin/sh\n");
    // This is the modification time before the call. An unchanged time shows the file was not
    // rewritten.
    const auto inode = QFileInfo(copy).fileTime(QFileDevice::FileModificationTime);
    RefreshProgramCopy(copy, copy);
    EXPECT_EQ(TestEnvironment::ReadFile(copy), "#!/bin/sh\n");
    EXPECT_EQ(QFileInfo(copy).fileTime(QFileDevice::FileModificationTime), inode);
}

// ---- the archive reader ---------------------------------------------------------

namespace {
struct ZipEntry
{
    QByteArray name;
    QByteArray data;
    uLong unixMode = 0;               // non-zero: made on Unix with these mode bits
    tm_zip time{4, 2, 1, 5, 0, 2014}; // 2014-01-05 01:02:04 (DOS times count in steps of 2 s)
    // These are extra-field bytes stored only in the central directory record; the local header
    // gets none.
    QByteArray centralExtra{};
};

// An extended time-stamp field holding only the modification time.
QByteArray ExtendedTime(quint32 seconds)
{
    QByteArray field("\x55\x54\x05\x00\x01", 5);
    // The seconds are appended least significant byte first. For example, 1400000000 is 0x53724E00
    // and adds the bytes 00 4E 72 53.
    for (int i = 0; i < 4; ++i)
        field += char(seconds >> (8 * i) & 0xff);
    return field;
}

QByteArray MakeZip(const QList<ZipEntry>& entries)
{
    // The archive is built in a temporary folder that is deleted on return, after its bytes are
    // read.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("a.zip"));
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr);
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        info.tmz_date = e.time;
        // Mode bits go in the upper 16 bits of the external attributes.
        info.external_fa = e.unixMode << 16;
        // A high byte of 3 marks the item as made on Unix, which lets the reader honour the mode
        // bits. 20 is the low byte in either case.
        const uLong madeBy = e.unixMode ? (3u << 8 | 20) : 20;
        // The arguments mean no local extra field, centralExtra as the central one, raw deflate
        // through -MAX_WBITS, no password and no zip64.
        EXPECT_EQ(zipOpenNewFileInZip4_64(zip, e.name.constData(), &info, nullptr, 0,
                                          e.centralExtra.constData(), uInt(e.centralExtra.size()), nullptr,
                                          Z_DEFLATED, Z_BEST_COMPRESSION, 0, -MAX_WBITS, 8,
                                          Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0),
                  ZIP_OK);
        zipWriteInFileInZip(zip, e.data.constData(), unsigned(e.data.size()));
        zipCloseFileInZip(zip);
    }
    // Only closing writes the central directory, which makes the bytes a complete archive.
    zipClose(zip, nullptr);
    return TestEnvironment::ReadFile(dir.filePath("a.zip"));
}

// Every entry below `root`, symbolic links not followed, as sorted relative paths.
QStringList Tree(const QString& root)
{
    QStringList found;
    // Hidden and System also list dot files and broken links. Without FollowSymlinks, linked
    // folders are listed but not entered. Sorting makes the comparison independent of order.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found += QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
}

class ZipExtractTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::ClearHome();
        m_root = TestEnvironment::Home() + "/sandbox";
        // res sits two folders below the root, so an item escaping res through parent steps would
        // still show up in Tree(m_root).
        m_res = m_root + "/a/b/res";
        QDir().mkpath(m_res);
    }
    QString m_root;
    QString m_res;
};
} // namespace

TEST(ZipItemNameTest, CleanUpRemovesDrivesLeadingSeparatorsAndParentSteps)
{
    // Backslashes count as separators, and drive prefixes and leading separators go. Each ".."
    // drops the previous part, or nothing at the top, and "." parts vanish. An empty result names
    // nothing. Dots inside a part, as in "a..b", are not steps.
    const std::pair<QString, QString> cases[] = {
        {"systemset.ini", "systemset.ini"},
        {"dir/sub/file.txt", "dir/sub/file.txt"},
        {"../evil.txt", "evil.txt"},
        {"../../../../etc/x", "etc/x"},
        {"/etc/passwd", "etc/passwd"},
        {"C:\\x.txt", "x.txt"},
        {"C:/Windows\\..\\..\\y", "y"},
        {"\\\\server\\share\\z", "server/share/z"},
        {"a/../../b/./c", "b/c"},
        {"..\\C:\\..\\d", "d"},
        {"a/b/..", ""},
        {"..", ""},
        {"./", ""},
        {"a..b/..c", "a..b/..c"},
    };
    for (const auto& [name, cleaned] : cases)
        EXPECT_EQ(CleanZipItemName(name), cleaned) << name.toStdString();
}

TEST_F(ZipExtractTest, ItemsLandInsideTheFolderWithTheirDataAndTime)
{
    const QByteArray big(100000, 'q'); // several 16 KiB pieces
    const QByteArray zip = MakeZip({{"top.txt", "top"},
                                    {"dir/sub/", {}},
                                    {"dir/inner/big.bin", big},
                                    {"../up.txt", "up"},
                                    {"/etc/abs", "abs"},
                                    {"C:\\drive.txt", "drive"},
                                    {"a/b/..", "gone"},
                                    {"stamped.txt", "s", 0, {}, ExtendedTime(1400000000)}});

    // "a/b/.." cleans to nothing and is dropped, so 7 of the 8 items count, with the directory
    // entry "dir/sub/" among them.
    EXPECT_EQ(ExtractZipArchive(zip, m_res), 7);

    // Escaping names land inside res once cleaned: "../up.txt" as up.txt, "/etc/abs" as etc/abs
    // and "C:\drive.txt" as drive.txt. Nothing appears beside res.
    EXPECT_EQ(Tree(m_root),
              QStringList({"a", "a/b", "a/b/res", "a/b/res/dir", "a/b/res/dir/inner",
                           "a/b/res/dir/inner/big.bin", "a/b/res/dir/sub", "a/b/res/drive.txt", "a/b/res/etc",
                           "a/b/res/etc/abs", "a/b/res/stamped.txt", "a/b/res/top.txt", "a/b/res/up.txt"}));
    EXPECT_EQ(TestEnvironment::ReadFile(m_res + "/dir/inner/big.bin"), big);
    EXPECT_EQ(TestEnvironment::ReadFile(m_res + "/up.txt"), "up");
    // Without an extended time, the DOS time is applied as local time.
    EXPECT_EQ(QFileInfo(m_res + "/top.txt").lastModified(), QDateTime(QDate(2014, 1, 5), QTime(1, 2, 4)));
    // The central directory's extended time wins over the DOS time.
    EXPECT_EQ(QFileInfo(m_res + "/stamped.txt").lastModified().toSecsSinceEpoch(), 1400000000);
}

TEST_F(ZipExtractTest, ExistingFilesAreReplacedUnlessSkipped)
{
    TestEnvironment::WriteFile(m_res + "/keep.ini", "mine");
    TestEnvironment::WriteFile(m_res + "/replace.ini", "old");
    const QByteArray zip = MakeZip({{"keep.ini", "default"}, {"replace.ini", "new"}});

    // The predicate receives the cleaned name. Skipped items are not counted, so only replace.ini
    // gives 1.
    EXPECT_EQ(ExtractZipArchive(zip, m_res, [](const QString& name) { return name == "keep.ini"; }), 1);

    EXPECT_EQ(TestEnvironment::ReadFile(m_res + "/keep.ini"), "mine");
    EXPECT_EQ(TestEnvironment::ReadFile(m_res + "/replace.ini"), "new");
}

TEST_F(ZipExtractTest, SymbolicLinksAreNeitherMadeNorFollowed)
{
    const QString outside = m_root + "/outside";
    QDir().mkpath(outside);
    TestEnvironment::WriteFile(outside + "/target.txt", "untouched");
    // Links planted inside res point out of it, and extraction must not write through them.
    QFile::link(outside, m_res + "/linkdir");
    QFile::link(outside + "/target.txt", m_res + "/linkfile");
    const QByteArray zip = MakeZip({{"made-link", outside.toUtf8(), S_IFLNK | 0777},
                                    {"linkdir/pwned.txt", "x"},
                                    {"linkdir/", {}},
                                    {"linkdir/sub/", {}},
                                    {"linkfile", "x"},
                                    {"plain.txt", "ok", S_IFREG | 0640}});

    // Only plain.txt is written. The link item is not made, and every item that would pass through
    // or onto a planted link is dropped.
    EXPECT_EQ(ExtractZipArchive(zip, m_res), 1);

    EXPECT_FALSE(QFileInfo(m_res + "/made-link").exists() || QFileInfo(m_res + "/made-link").isSymLink());
    EXPECT_EQ(Tree(outside), QStringList({"target.txt"}));
    EXPECT_EQ(TestEnvironment::ReadFile(outside + "/target.txt"), "untouched");
    // The item's 0640 mode is applied. 0x7777 keeps Qt's four permission digits, and 0640 maps to
    // owner and user read-write plus group read.
    EXPECT_EQ(QFileInfo(m_res + "/plain.txt").permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
}

TEST_F(ZipExtractTest, DamagedOrOversizedArchivesLeaveNoFiles)
{
    QByteArray noise;
    for (quint32 x = 1; noise.size() < 5000;)
        noise += char((x = x * 1103515245 + 12345) >> 24);
    const QByteArray good = MakeZip({{"data.txt", noise}});
    QByteArray corrupt = good;
    // Well inside the compressed data of the only item (its local header is 30 bytes + name).
    for (int i = 40; i < 60; ++i)
        corrupt[i] = char(corrupt[i] ^ 0x5a);
    // One byte over kMaxZipItemSize of zeros compresses to a small item that would unpack past the
    // limit.
    const QByteArray bomb = MakeZip({{"bomb.bin", QByteArray(kMaxZipItemSize + 1, '\0')}});

    // -1 marks an archive that cannot be opened: one cut in half and losing its central directory,
    // one that is not zip at all, or an empty one.
    EXPECT_EQ(ExtractZipArchive(good.left(good.size() / 2), m_res), -1);
    EXPECT_EQ(ExtractZipArchive("not a zip at all", m_res), -1);
    EXPECT_EQ(ExtractZipArchive(QByteArray(), m_res), -1);
    // 0 marks an archive that opens but whose only item fails, either by corrupt data or by size.
    EXPECT_EQ(ExtractZipArchive(corrupt, m_res), 0);
    EXPECT_EQ(ExtractZipArchive(bomb, m_res), 0);
    // No failing case leaves a file, not even a partial one.
    EXPECT_EQ(Tree(m_res), QStringList());
}
