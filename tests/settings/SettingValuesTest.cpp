/*
 * Tests the in-memory setting values and how they are saved. g_settingValues holds six strings in
 * kSettingKeys order; ReadSettingValues fills it from the "Setting" section. ToggleSettingValue
 * flips a switch, and StoreHotkeyText puts captured text into the field named by the global
 * g_activeHotkeyField. SaveSettings writes the changed keys, creates or trashes the autostart
 * entry and sets the speaker mute. A private sound server is started once for the suite, for the
 * mute checks.
 */
#include "PrivateSoundServer.h"
#include "TestEnvironment.h"

#include "app/SettingsFile.h"
#include "platform/Paths.h"
#include "settings/SettingValues.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>

namespace {
const QString kSection = QStringLiteral("Setting");

// "<missing>" as the default tells an absent key apart from one stored as "0".
QString Read(const QString& key)
{
    return ReadSetting(kSection, key, QStringLiteral("<missing>"));
}

// Writes straight into memory, bypassing the file. Values go in kSettingKeys order, and a shorter
// list leaves the remaining keys as they were.
void SetValues(const QStringList& values)
{
    for (int i = 0; i < values.size(); ++i)
        g_settingValues[kSettingKeys[i]] = values[i];
}

// The path where a trashed autostart entry is expected, inside the app data folder.
QString TrashedEntry()
{
    return Paths::AppDataFolder() + QStringLiteral("/Trash/files/Solvane.desktop");
}

class SettingValuesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_sound = std::make_unique<PrivateSoundServer>();
        ASSERT_TRUE(s_sound->Start()) << "private sound server did not answer";
    }
    static void TearDownTestSuite() { s_sound.reset(); }

    // The home folder is cleared first so that reading the values sees no file. The active field
    // is a global, so it is reset here so one test's choice cannot carry into the next.
    void SetUp() override
    {
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
        g_activeHotkeyField = HotkeyField::None;
        // The window opens on an empty file: every value "0".
        ReadSettingValues();
    }

    static inline std::unique_ptr<PrivateSoundServer> s_sound;
};

TEST_F(SettingValuesTest, ValuesAreReadInKeyOrderWithZeroForMissingKeys)
{
    WriteSetting(kSection, QStringLiteral("soundoff"), QStringLiteral("1"));
    WriteSetting(kSection, QStringLiteral("screentoggle"), QStringLiteral("Ctrl+F9"));
    WriteSetting(kSection, QStringLiteral("autologin"), QStringLiteral("yes"));
    ReadSettingValues();
    // The positions show the key order: autologin is index 1, soundoff index 2, screentoggle index
    // 4. A missing key reads "0", and any other text, such as "yes", is kept as it stands.
    EXPECT_EQ(g_settingValues.values, (std::array<QString, 6>{"0", "yes", "1", "0", "Ctrl+F9", "0"}));

    TestEnvironment::ClearHome();
    // Re-reading replaces all six values rather than keeping the earlier ones.
    ReadSettingValues();
    EXPECT_EQ(g_settingValues.values, (std::array<QString, 6>{"0", "0", "0", "0", "0", "0"}));
}

// Only exactly "0" turns a switch on. Every other value, including "", "00" and "yes", turns it
// off, and a second toggle then gives "1".
TEST_F(SettingValuesTest, ASwitchTurnsOnOnlyFromExactlyZero)
{
    const struct
    {
        QString before, once, twice;
    } cases[] = {
        {"0", "1", "0"}, {"1", "0", "1"}, {"yes", "0", "1"}, {"", "0", "1"}, {"00", "0", "1"},
    };
    for (const auto& c : cases) {
        g_settingValues[SettingKey::Autostart] = c.before;
        ToggleSettingValue(SettingKey::Autostart);
        EXPECT_EQ(g_settingValues[SettingKey::Autostart], c.once) << c.before.toStdString();
        ToggleSettingValue(SettingKey::Autostart);
        EXPECT_EQ(g_settingValues[SettingKey::Autostart], c.twice) << c.before.toStdString();
    }
}

TEST_F(SettingValuesTest, CapturedTextsLandInTheActiveFieldOnly)
{
    // With no active field nothing is stored, and the call returns nullopt instead of a key.
    EXPECT_EQ(StoreHotkeyText(QStringLiteral("Ctrl+A")), std::nullopt);
    EXPECT_EQ(g_settingValues.values, (std::array<QString, 6>{"0", "0", "0", "0", "0", "0"}));

    const struct
    {
        HotkeyField field;
        SettingKey key;
    } fields[] = {
        {HotkeyField::Screenshots, SettingKey::Screenshots},
        {HotkeyField::Screentoggle, SettingKey::Screentoggle},
        {HotkeyField::Fullscreen, SettingKey::Fullscreen},
    };
    for (const auto& f : fields) {
        // All six values are reset on each pass, so a value left by the previous field cannot pass
        // the check.
        SetValues({"0", "0", "0", "0", "0", "0"});
        g_activeHotkeyField = f.field;
        EXPECT_EQ(StoreHotkeyText(QStringLiteral("Alt+F5")), f.key);
        for (const SettingKey key : kSettingKeys)
            EXPECT_EQ(g_settingValues[key], key == f.key ? QStringLiteral("Alt+F5") : QStringLiteral("0"));
    }
    // The active field is still Fullscreen from the loop's last pass. The 300 characters are cut
    // to 259.
    StoreHotkeyText(QString(300, u'x'));
    EXPECT_EQ(g_settingValues[SettingKey::Fullscreen].size(), 259);
}

TEST_F(SettingValuesTest, SavingWritesTheChangedSettingsAndTheAutostartEntry)
{
    const QString entry = AutostartEntryPath();
    EXPECT_EQ(entry, Paths::AutostartFolder() + QStringLiteral("/Solvane.desktop"));
    // Home was cleared, so saving must create the autostart folder itself.
    ASSERT_FALSE(QFileInfo::exists(Paths::AutostartFolder())) << "a fresh account has no autostart folder";

    SetValues({"1", "1", "0", "Ctrl+1", "Ctrl+F9", "F11"});
    SaveSettings();
    // The sound switch stayed "0": its key is not written.
    const QStringList expected{"1", "1", "<missing>", "Ctrl+1", "Ctrl+F9", "F11"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Read(SettingKeyName(kSettingKeys[i])), expected[i]);
    ASSERT_TRUE(QFileInfo(entry).isFile());
    const QString text = QString::fromUtf8(TestEnvironment::ReadFile(entry));
    // The entry launches this program with the argument 1.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") + Paths::OwnProgramPath() + QStringLiteral(" 1\n")))
        << text.toStdString();
    EXPECT_TRUE(QFileInfo(entry).isExecutable());

    // Saving again with nothing changed writes nothing and leaves the entry alone.
    TestEnvironment::WriteFile(entry, "stale");
    const QByteArray file = TestEnvironment::ReadFile(SettingsFilePath());
    SaveSettings();
    EXPECT_EQ(TestEnvironment::ReadFile(entry), "stale");
    EXPECT_EQ(TestEnvironment::ReadFile(SettingsFilePath()), file);

    // Off: the entry goes to the trash.
    g_settingValues[SettingKey::Autostart] = QStringLiteral("0");
    // Autostart is written this time because it differs from the "1" saved last, while soundoff's
    // "0" still has never changed.
    SaveSettings();
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_TRUE(QFileInfo(TrashedEntry()).isFile());
    EXPECT_EQ(Read(QStringLiteral("autostart")), QStringLiteral("0"));
}

// Two clients' settings windows open at once: each save keeps what the other
// saved, as the player changed only some keys in each.
TEST_F(SettingValuesTest, ASaveKeepsWhatAnotherClientSavedMeanwhile)
{
    // Only autologin changes in memory. The two writes below go to the file directly, as another
    // window would.
    g_settingValues[SettingKey::Autologin] = QStringLiteral("1");
    // The other window saves meanwhile; a person edits a key by hand.
    WriteSetting(kSection, QStringLiteral("soundoff"), QStringLiteral("1"));
    WriteSetting(kSection, QStringLiteral("fullscreen"), QStringLiteral("hand-edited"));
    // Keys this window left unchanged are not written, so the file's newer values survive the
    // save.
    SaveSettings();
    EXPECT_EQ(Read(QStringLiteral("autologin")), QStringLiteral("1"));
    EXPECT_EQ(Read(QStringLiteral("soundoff")), QStringLiteral("1"));
    EXPECT_EQ(Read(QStringLiteral("fullscreen")), QStringLiteral("hand-edited"));
    // Autostart is still "0", so no entry is created.
    EXPECT_FALSE(QFileInfo::exists(AutostartEntryPath()));
}

TEST_F(SettingValuesTest, SavingSetsTheSpeakerMuteFromTheSoundSwitch)
{
    if (!s_sound || !s_sound->IsRunning())
        GTEST_SKIP() << "private sound server is not running";
    const struct
    {
        QString soundOff;
        bool mutedBefore, mutedAfter;
    } cases[] = {{"1", false, true}, {"0", true, false}, {"yes", true, false}};
    for (const auto& c : cases) {
        // The sink is first put in the opposite state, so the save itself must change it.
        ASSERT_TRUE(PrivateSoundServer::MuteDefaultSink(c.mutedBefore));
        g_settingValues[SettingKey::Soundoff] = c.soundOff;
        SaveSettings();
        EXPECT_EQ(PrivateSoundServer::DefaultSinkMuted(), c.mutedAfter) << c.soundOff.toStdString();
        // Each case differs from the value saved before it, so soundoff is written every time.
        EXPECT_EQ(Read(QStringLiteral("soundoff")), c.soundOff);
    }
}
} // namespace
