// A game left running in the background, under openbox with a tint2 panel:
// hidden by the boss key or minimised, it keeps its pace; hidden, it is quiet.
// The demo game page beats every 100 ms (each beat a request the platform
// logs) and plays music from the first click.
#include "PlayerSession.h"
#include "PrivateSoundServer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTest>

namespace {
constexpr int kBeatMs = 100;
constexpr int kAwayMs = 20000;
// The engine's background throttling would leave about one beat a second.
constexpr int kFewestBeats = kAwayMs / kBeatMs * 8 / 10;
const QString kBeat = QStringLiteral("GET /sv/beat?");
// Root mean square of the recorded samples: the music is about 6000.
constexpr double kSilence = 30;
constexpr double kMusic = 1000;

class ProgramBackgroundTest : public PlayerSession
{
protected:
    static void SetUpTestSuite()
    {
        StartDesktop(PrivateDesktop::Kind::Openbox);
        RestartPlatform({QStringLiteral("--heartbeat"), QString::number(kBeatMs), QStringLiteral("--music")});
    }
    static void TearDownTestSuite() { StopDesktop(); }

    // The beats the game page sent during `ms`.
    static int BeatsDuring(int ms)
    {
        const int before = Platform().CountRequests(kBeat);
        QTest::qWait(ms);
        return Platform().CountRequests(kBeat) - before;
    }

    // Logs in and waits until the game page runs (its first beat).
    void PlayGame(const ClientProcess::Options& options = {})
    {
        const int before = Platform().CountRequests(kBeat);
        ASSERT_NO_FATAL_FAILURE(StartClient(options));
        ASSERT_NO_FATAL_FAILURE(LogIn());
        ASSERT_TRUE(WaitFor([before] { return Platform().CountRequests(kBeat) > before; }))
            << "the game page does not beat\n"
            << Describe();
    }

    bool Minimised() { return View().WmState(GameWindow()) == 3u && !GameViewable(); }

    static bool Sounds(double least)
    {
        const std::optional<double> loudness = PrivateSoundServer::Loudness(500);
        return loudness && *loudness >= least;
    }
    static bool Quiet()
    {
        const std::optional<double> loudness = PrivateSoundServer::Loudness(500);
        return loudness && *loudness <= kSilence;
    }
};

TEST_F(ProgramBackgroundTest, HiddenOrMinimisedTheGameKeepsItsPace)
{
    ASSERT_NO_FATAL_FAILURE(PlayGame());
    const int shown = BeatsDuring(2000);
    EXPECT_GE(shown, 2000 / kBeatMs * 8 / 10) << "beats while shown";

    const QRect where = GameRect();
    ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
    ASSERT_NO_FATAL_FAILURE(ExpectHiddenAndRunning("F10"));
    EXPECT_GE(BeatsDuring(kAwayMs), kFewestBeats) << "beats in 20 s hidden by F10";
    ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
    ASSERT_NO_FATAL_FAILURE(ExpectShownAgain("the second F10", where));

    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::Minimise)));
    ASSERT_TRUE(WaitFor([this] { return Minimised(); })) << "not minimised\n" << Describe();
    EXPECT_GE(BeatsDuring(kAwayMs), kFewestBeats) << "beats in 20 s minimised";
    EXPECT_TRUE(Minimised()) << "the window came back by itself\n" << Describe();
    ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
    ASSERT_NO_FATAL_FAILURE(ExpectShownAgain("F10 on the minimised window", where));
}

// A player's own engine flags with an unclosed quote do not swallow the
// client's: hidden, the game still keeps its pace.
TEST_F(ProgramBackgroundTest, APlayersUnclosedQuoteLeavesTheHiddenGameItsPace)
{
    constexpr int kHiddenMs = 5000;
    ClientProcess::Options options;
    options.chromiumFlags = QStringLiteral("--disable-gpu --user-agent=\"Solvane");
    ASSERT_NO_FATAL_FAILURE(PlayGame(options));
    ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
    ASSERT_NO_FATAL_FAILURE(ExpectHiddenAndRunning("F10"));
    EXPECT_GE(BeatsDuring(kHiddenMs), kHiddenMs / kBeatMs * 8 / 10) << "beats in 5 s hidden by F10";
}

// A second client that the player minimised stays in the taskbar while F10
// hides and shows the first.
TEST_F(ProgramBackgroundTest, AMinimisedSecondClientStaysMinimisedThroughTheBossKey)
{
    ASSERT_NO_FATAL_FAILURE(PlayGame());
    const xcb_window_t first = GameWindow();
    const QString secondTitle = kSecondTitle;
    ClientProcess other;
    other.ShareHome(Client());
    ASSERT_TRUE(other.Start(Desktop().Display(), Platform().BaseUrl()));
    xcb_window_t second = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            second = FindVisibleWindow([&](xcb_window_t w) {
                         return View().Name(w) == secondTitle && View().Geometry(w) == View().WorkArea();
                     }).value_or(0);
            if (second)
                return true;
            // 登录 on its login window.
            if (const auto login = FindVisibleWindow([&](xcb_window_t w) {
                    return View().Name(w) == secondTitle && View().Geometry(w).size() == kLoginSize;
                }))
                Desktop().Click(View().Geometry(*login).topLeft() + QPoint(16 + 462, 18 + 242));
            return false;
        },
        kStartTimeoutMs))
        << other.OutputTail().toStdString();

    // Both stand over the work area, the second on top: its minimise button.
    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::Minimise)));
    const auto secondMinimised = [&] { return View().WmState(second) == 3u && !View().IsViewable(second); };
    ASSERT_TRUE(WaitFor(secondMinimised)) << "the second client is not minimised\n" << Describe();
    ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
    ASSERT_TRUE(WaitFor([&] { return !View().IsViewable(first); })) << Describe();
    ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
    ASSERT_TRUE(WaitFor([&] { return View().IsViewable(first); })) << Describe();
    EXPECT_FALSE(WaitFor([&] { return !secondMinimised(); }, 1500))
        << "F10 brought back the minimised client";
    EXPECT_TRUE(other.IsRunning());
}

TEST_F(ProgramBackgroundTest, TheBossKeySilencesTheGameAndMinimisingDoesNot)
{
    PrivateSoundServer sound;
    ASSERT_TRUE(sound.Start()) << "no private PulseAudio daemon";
    ClientProcess::Options options;
    options.soundServer = qgetenv("PULSE_SERVER");
    ASSERT_NO_FATAL_FAILURE(PlayGame(options));
    // Pages may make sound only once the player has clicked; a click that
    // comes while the page still starts up may not count, so click until it plays.
    ASSERT_TRUE(WaitFor([this] { return Desktop().Click(PagePoint()) && Sounds(kMusic); }))
        << "the music does not play\n"
        << Describe();

    const QRect where = GameRect();
    ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
    ASSERT_NO_FATAL_FAILURE(ExpectHiddenAndRunning("F10"));
    EXPECT_TRUE(WaitFor([] { return Quiet(); })) << "the hidden game still sounds";
    ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
    ASSERT_NO_FATAL_FAILURE(ExpectShownAgain("the second F10", where));
    EXPECT_TRUE(WaitFor([] { return Sounds(kMusic); })) << "the music did not come back";

    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::Minimise)));
    ASSERT_TRUE(WaitFor([this] { return Minimised(); })) << "not minimised\n" << Describe();
    QTest::qWait(500);
    EXPECT_TRUE(Sounds(kMusic)) << "minimising silenced the game";
    ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
    ASSERT_NO_FATAL_FAILURE(ExpectShownAgain("F10 on the minimised window", where));
}

// Sound off in the settings mutes the whole output; hiding and showing the
// game never turns it back on.
TEST_F(ProgramBackgroundTest, TheSettingsSoundOffOutlastsTheBossKey)
{
    PrivateSoundServer sound;
    ASSERT_TRUE(sound.Start()) << "no private PulseAudio daemon";
    ClientProcess& client = PrepareClient();
    ASSERT_TRUE(client.MakeHome());
    const QString res = client.DataHome() + QStringLiteral("/VELT/res");
    ASSERT_TRUE(QDir().mkpath(res));
    // The shipped settings, sound off.
    QByteArray settings = TestEnvironment::ReadFile(QStringLiteral(VELQUIN_SOURCE_DIR "/res/systemset.ini"));
    ASSERT_TRUE(settings.contains("soundoff=0"));
    TestEnvironment::WriteFile(res + QStringLiteral("/systemset.ini"),
                               settings.replace("soundoff=0", "soundoff=1"));
    ClientProcess::Options options;
    options.soundServer = qgetenv("PULSE_SERVER");
    ASSERT_NO_FATAL_FAILURE(PlayGame(options));
    ASSERT_EQ(PrivateSoundServer::DefaultSinkMuted(), true) << "sound off did not mute the output";

    const QRect where = GameRect();
    ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
    ASSERT_NO_FATAL_FAILURE(ExpectHiddenAndRunning("F10"));
    ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
    ASSERT_NO_FATAL_FAILURE(ExpectShownAgain("the second F10", where));
    EXPECT_TRUE(StaysRunning(1000));
    EXPECT_EQ(PrivateSoundServer::DefaultSinkMuted(), true) << "the boss key turned the sound back on";
}
} // namespace
