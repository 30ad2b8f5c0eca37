#include "TestEnvironment.h"

#include "app/SettingsFile.h"
#include "platform/MutePulse.h"
#include "settings/SoundSwitch.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {
// Runs pactl against the server named by PULSE_SERVER; its output, or nothing
// when it failed.
std::optional<QString> Pactl(const QStringList& args)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), args);
    if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

std::optional<bool> DefaultSinkMuted()
{
    const auto answer = Pactl({QStringLiteral("get-sink-mute"), QStringLiteral("@DEFAULT_SINK@")});
    if (answer == u"Mute: yes")
        return true;
    if (answer == u"Mute: no")
        return false;
    return std::nullopt;
}

void MuteDefaultSink(bool mute)
{
    ASSERT_TRUE(Pactl({"set-sink-mute", "@DEFAULT_SINK@", mute ? "1" : "0"}));
    ASSERT_EQ(DefaultSinkMuted(), mute);
}

// A sound server of our own with one null output, reached through PULSE_SERVER so
// that nothing here ever talks to the machine's real sound server.
class SoundSwitchTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/velquin-pulse-XXXXXX"));
        ASSERT_TRUE(s_dir->isValid());
        const QString socket = s_dir->filePath(QStringLiteral("native"));
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), s_dir->path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), s_dir->path());
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), s_dir->filePath(QStringLiteral("runtime")));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        s_server = std::make_unique<QProcess>();
        s_server->setProcessEnvironment(env);
        s_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        s_server->start(QStringLiteral("pulseaudio"),
                        {"-n", "--daemonize=no", "--system=no", "--exit-idle-time=-1", "--disable-shm=yes",
                         "--use-pid-file=no", "--realtime=no", "--high-priority=no", "--log-level=error",
                         "-L", "module-null-sink sink_name=velquin_null", "-L",
                         "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        ASSERT_TRUE(s_server->waitForStarted(5000));

        QDeadlineTimer deadline(20000);
        while (!Pactl({QStringLiteral("info")}) && !deadline.hasExpired() &&
               s_server->state() == QProcess::Running)
            QThread::msleep(50);
        ASSERT_TRUE(Pactl({QStringLiteral("info")})) << "private sound server did not answer";
    }

    static void TearDownTestSuite()
    {
        if (s_server) {
            s_server->terminate();
            if (!s_server->waitForFinished(5000)) {
                s_server->kill();
                s_server->waitForFinished(5000);
            }
        }
        s_server.reset();
        s_dir.reset();
    }

    void SetUp() override
    {
        if (!s_server || s_server->state() != QProcess::Running)
            GTEST_SKIP() << "private sound server is not running";
        TestEnvironment::ClearHome();
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline std::unique_ptr<QProcess> s_server;
};

TEST_F(SoundSwitchTest, SetsTheDefaultOutputMute)
{
    MuteDefaultSink(false);
    for (bool mute : {true, true, false, false, true}) {
        EXPECT_TRUE(SetSpeakerMute(mute));
        // The call waits for the server, so the state is already there.
        EXPECT_EQ(DefaultSinkMuted(), mute);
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
        TestEnvironment::ClearHome();
        if (c.soundOff) {
            TestEnvironment::MakeResFolder();
            WriteSetting("Setting", "soundoff", *c.soundOff);
        }
        MuteDefaultSink(c.mutedBefore);
        ApplySoundSetting();
        EXPECT_EQ(DefaultSinkMuted(), c.mutedAfter) << what;
    }
}

TEST_F(SoundSwitchTest, FailsWithoutAnOutput)
{
    ASSERT_TRUE(Pactl({"unload-module", "module-null-sink"}));
    EXPECT_FALSE(SetSpeakerMute(true));
    ASSERT_TRUE(Pactl({"load-module", "module-null-sink", "sink_name=velquin_null"}));
    EXPECT_TRUE(SetSpeakerMute(false));
}

TEST_F(SoundSwitchTest, FailsWithoutAServer)
{
    MuteDefaultSink(false);
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(s_dir->filePath(QStringLiteral("absent/native"))));
    const bool result = SetSpeakerMute(true);
    qputenv("PULSE_SERVER", server);
    EXPECT_FALSE(result);
    EXPECT_EQ(DefaultSinkMuted(), false) << "the running server must not be touched";
}
} // namespace
