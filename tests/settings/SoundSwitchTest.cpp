/*
 * Tests SetSpeakerMute, which sets the mute of the sound server's default output and reports
 * whether that worked, and ApplySoundSetting, which reads the soundoff setting and mutes only on
 * exactly "1". Everything runs against a private sound server started once for the suite, and each
 * test is skipped when that server is not running. Results are read back through
 * PrivateSoundServer's own helpers.
 */
#include "PrivateSoundServer.h"
#include "TestEnvironment.h"

#include "app/SettingsFile.h"
#include "platform/MutePulse.h"
#include "settings/SoundSwitch.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {
using Sound = PrivateSoundServer;

// An ASSERT in a void helper returns only from the helper, so the calling test goes on after a
// failure.
void MuteDefaultSink(bool mute)
{
    ASSERT_TRUE(Sound::MuteDefaultSink(mute));
}

class SoundSwitchTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<PrivateSoundServer>();
        ASSERT_TRUE(s_server->Start()) << "private sound server did not answer";
    }

    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        // The skip check comes before clearing home, so a skipped test touches nothing.
        if (!s_server || !s_server->IsRunning())
            GTEST_SKIP() << "private sound server is not running";
        TestEnvironment::ClearHome();
    }

    static inline std::unique_ptr<PrivateSoundServer> s_server;
};

TEST_F(SoundSwitchTest, SetsTheDefaultOutputMute)
{
    MuteDefaultSink(false);
    // Values repeat, so setting the state the sink is already in must also report success.
    for (bool mute : {true, true, false, false, true}) {
        EXPECT_TRUE(SetSpeakerMute(mute));
        // The call waits for the server, so the state is already there.
        EXPECT_EQ(Sound::DefaultSinkMuted(), mute);
    }
}

TEST_F(SoundSwitchTest, AppliesTheSoundOffSetting)
{
    struct
    {
        std::optional<QString> soundOff; // nullopt: no settings file at all
        bool mutedBefore;
        bool mutedAfter;
    } const cases[] = {
        {"1", false, true},          {"1", true, true}, {"0", true, false},  {"true", true, false},
        {std::nullopt, true, false}, {"", true, false}, {"11", true, false},
    };
    for (const auto& c : cases) {
        const std::string what = c.soundOff.value_or("<missing>").toStdString();
        // Every case starts from a cleared home. The res folder is made only when a value is
        // written, so the nullopt case has no settings file.
        TestEnvironment::ClearHome();
        if (c.soundOff) {
            TestEnvironment::MakeResFolder();
            WriteSetting("Setting", "soundoff", *c.soundOff);
        }
        MuteDefaultSink(c.mutedBefore);
        ApplySoundSetting();
        EXPECT_EQ(Sound::DefaultSinkMuted(), c.mutedAfter) << what;
    }
}

TEST_F(SoundSwitchTest, FailsWithoutAnOutput)
{
    // Unloading the null sink leaves no output to mute. It is loaded again afterwards so the
    // suite's later tests have one.
    ASSERT_TRUE(Sound::Pactl({"unload-module", "module-null-sink"}));
    EXPECT_FALSE(SetSpeakerMute(true));
    ASSERT_TRUE(Sound::Pactl({"load-module", "module-null-sink", "sink_name=velquin_null"}));
    EXPECT_TRUE(SetSpeakerMute(false));
}

TEST_F(SoundSwitchTest, FailsWithoutAServer)
{
    MuteDefaultSink(false);
    // PULSE_SERVER is pointed at an address with no server and restored before the checks, so a
    // failure cannot leave later tests on the wrong server.
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", s_server->AbsentServerAddress());
    const bool result = SetSpeakerMute(true);
    qputenv("PULSE_SERVER", server);
    EXPECT_FALSE(result);
    EXPECT_EQ(Sound::DefaultSinkMuted(), false) << "the running server must not be touched";
}
} // namespace
