// The game at the size the player chooses, on a bare X server: the demo
// platform's game page is a fixed 960 x 600 stage with a 100 x 100 target in
// its middle, which reports each click on it. The tests read the zoom from the
// target's size on the screen.
#include "PlayerSession.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kTargetSize = 100;
const QString kHit = QStringLiteral("GET /sv/hit?");
const QString kMiss = QStringLiteral("GET /sv/miss?");

bool Near(QRgb pixel, QRgb wanted)
{
    return std::abs(qRed(pixel) - qRed(wanted)) <= 12 && std::abs(qGreen(pixel) - qGreen(wanted)) <= 12 &&
           std::abs(qBlue(pixel) - qBlue(wanted)) <= 12;
}
const QRgb kStageColour = qRgb(0x1d, 0x3c, 0x8c);
// The magenta target (ff00ff) over the stage's blue: a pixel at least half
// covered by it, so that its edges drawn at a fraction of a pixel count as a
// browser rounds them. The moving balls below it always have more green.
bool IsTarget(QRgb pixel)
{
    return qRed(pixel) > 0x8e && qGreen(pixel) < 0x1e && qBlue(pixel) > 0xc5;
}

class ProgramZoomTest : public PlayerSession
{
public:
    static void SetUpTestSuite()
    {
        StartDesktop(PrivateDesktop::Kind::ServerOnly);
        RestartPlatform({QStringLiteral("--stage")});
    }
    static void TearDownTestSuite() { StopDesktop(); }

protected:
    // The target as the screen shows it; empty when it is not in sight.
    static QRect Target()
    {
        const QImage screen = View().Grab(View().ScreenRect());
        QRect found;
        for (int y = 0; y < screen.height(); y += 2) {
            const QRgb* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            for (int x = 0; x < screen.width(); ++x) {
                if (IsTarget(line[x]))
                    found |= QRect(x, y, 1, 1);
            }
        }
        if (found.isEmpty())
            return found;
        // Rows were sampled every other pixel: the exact top and bottom edges.
        const auto isTarget = [&](int y) { return IsTarget(screen.pixel(found.center().x(), y)); };
        while (found.top() > 0 && isTarget(found.top() - 1))
            found.setTop(found.top() - 1);
        while (found.bottom() + 1 < screen.height() && isTarget(found.bottom() + 1))
            found.setBottom(found.bottom() + 1);
        return found;
    }

    // Waits until the target is shown at `percent` (within a pixel); says what it saw.
    static ::testing::AssertionResult ShownAt(double percent)
    {
        const double side = kTargetSize * percent / 100.0;
        QRect seen;
        const bool ok = WaitFor([&] {
            seen = Target();
            return std::abs(seen.width() - side) <= 1.0 && std::abs(seen.height() - side) <= 1.0;
        });
        if (ok)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the target is " << seen.width() << " x " << seen.height() << " at " << seen.x() << ","
               << seen.y() << ", not " << side << " wide (" << percent << " %)";
    }

    // A click at `point` reaches the page as a hit on the target (or not).
    ::testing::AssertionResult ClickHits(const QPoint& point, bool hit)
    {
        const QString wanted = hit ? kHit : kMiss;
        const int before = Platform().CountRequests(wanted);
        const int hitsBefore = Platform().CountRequests(kHit);
        if (!Desktop().Click(point))
            return ::testing::AssertionFailure() << "xdotool failed";
        if (!WaitFor([&] { return Platform().CountRequests(wanted) > before; }))
            return ::testing::AssertionFailure()
                   << "no " << wanted.toStdString() << " for a click at " << point.x() << "," << point.y();
        if (!hit && Platform().CountRequests(kHit) != hitsBefore)
            return ::testing::AssertionFailure() << "a click beside the target hit it";
        return ::testing::AssertionSuccess();
    }

    // Clicks on the target near its corners and just outside it.
    void ExpectClicksLand(const char* when)
    {
        SCOPED_TRACE(when);
        const QRect target = Target();
        ASSERT_FALSE(target.isEmpty());
        EXPECT_TRUE(ClickHits(target.topLeft() + QPoint(3, 3), true));
        EXPECT_TRUE(ClickHits(target.bottomRight() - QPoint(3, 3), true));
        EXPECT_TRUE(ClickHits(target.topLeft() - QPoint(4, 4), false));
    }

    bool Wheel(int button)
    {
        return Desktop().MoveTo(PagePoint()) &&
               Desktop().Xdo({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"),
                              QString::number(button), QStringLiteral("keyup"), QStringLiteral("ctrl")});
    }

    // 更多, then `times` clicks on the drop-down's row `row` counted from the
    // first zoom row (0: 放大 ... 3: 适应窗口), which leave it open; then Escape.
    void ChooseZoomRow(int row, int times = 1)
    {
        const QRect more = TitleButtonRect(TitleButton::More);
        const QPoint menu(more.x() + more.width() / 2 - 53, more.bottom() + 1 - 3);
        ASSERT_TRUE(Desktop().Click(more.center()));
        ASSERT_TRUE(WaitFor([&] {
            const QList<xcb_window_t> windows = VisibleClientWindows();
            return std::any_of(windows.cbegin(), windows.cend(),
                               [&](xcb_window_t w) { return View().Geometry(w).topLeft() == menu; });
        })) << "no drop-down under 更多\n"
            << Describe();
        // Under the two standard rows (49) and the row that shows the zoom (22).
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(Desktop().Click(menu + QPoint(41, 49 + 22 + 24 * row + 12)));
        ASSERT_TRUE(Desktop().Key(QStringLiteral("Escape")));
    }

    // The client's settings file, with [Window] holding `lines`.
    static void WriteSettings(ClientProcess& client, const QByteArray& lines)
    {
        ASSERT_TRUE(client.MakeHome());
        const QString res = client.DataHome() + QStringLiteral("/VELT/res");
        ASSERT_TRUE(QDir().mkpath(res));
        QByteArray settings =
            TestEnvironment::ReadFile(QStringLiteral(VELQUIN_SOURCE_DIR "/res/systemset.ini"));
        TestEnvironment::WriteFile(res + QStringLiteral("/systemset.ini"), settings + "[Window]\n" + lines);
    }

    void ExitClient()
    {
        ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::Close)));
        const xcb_window_t box = WaitForExitQuestion();
        ASSERT_NE(box, 0u) << Describe();
        ASSERT_NO_FATAL_FAILURE(AnswerQuestion(box, Answer::Yes));
        ASSERT_TRUE(Client().WaitForExit(kTimeoutMs)) << Describe();
    }
};

TEST_F(ProgramZoomTest, KeysWheelDropDownAndFitAndClicksStillLand)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    ASSERT_TRUE(ShownAt(100)) << Describe();
    ASSERT_NO_FATAL_FAILURE(ExpectClicksLand("at 100 %"));

    ASSERT_TRUE(Desktop().MoveTo(PagePoint()));
    ASSERT_TRUE(Desktop().Key(QStringLiteral("ctrl+equal")));
    ASSERT_TRUE(ShownAt(110));
    ASSERT_TRUE(Desktop().Key(QStringLiteral("ctrl+equal")));
    EXPECT_TRUE(ShownAt(125));
    ASSERT_TRUE(Desktop().Key(QStringLiteral("ctrl+0")));
    EXPECT_TRUE(ShownAt(100)) << "Ctrl+0";
    ASSERT_TRUE(Desktop().Key(QStringLiteral("ctrl+KP_Add")));
    EXPECT_TRUE(ShownAt(110)) << "Ctrl and the keypad's +";
    ASSERT_TRUE(Desktop().Key(QStringLiteral("ctrl+minus")));
    EXPECT_TRUE(ShownAt(100)) << "Ctrl+-";

    ASSERT_TRUE(Wheel(4));
    EXPECT_TRUE(ShownAt(110)) << "Ctrl+wheel away";
    ASSERT_TRUE(Wheel(5));
    ASSERT_TRUE(Wheel(5));
    EXPECT_TRUE(ShownAt(90)) << "Ctrl+wheel back twice";

    ASSERT_NO_FATAL_FAILURE(ChooseZoomRow(0, 4));
    ASSERT_TRUE(ShownAt(150)) << "放大 four times from 90 %";
    EXPECT_TRUE(StripShown()) << "the title strip zoomed with the page";
    ASSERT_NO_FATAL_FAILURE(ExpectClicksLand("at 150 %"));

    // Fitted in the maximised window: the height decides (769 / 600).
    ASSERT_NO_FATAL_FAILURE(ChooseZoomRow(3));
    const QRect view = GameRect().adjusted(0, 31, 0, 0);
    EXPECT_TRUE(ShownAt(100.0 * view.height() / 600)) << "fitted in the maximised window";
    // Full screen: 960 x 600 fills 1280 x 800 at 4/3, centred.
    ASSERT_TRUE(Desktop().Key(QStringLiteral("F11")));
    ASSERT_TRUE(ShownAt(100.0 * 4 / 3)) << "fitted in full screen";
    const QRect screen = View().ScreenRect();
    EXPECT_LE((Target().center() - screen.center()).manhattanLength(), 2) << "the stage is not centred";
    for (const QPoint& corner :
         {screen.topLeft(), screen.topRight(), screen.bottomLeft(), screen.bottomRight()})
        EXPECT_TRUE(Near(View().Pixel(corner), kStageColour))
            << "not the stage at " << corner.x() << "," << corner.y();
    ASSERT_NO_FATAL_FAILURE(ExpectClicksLand("fitted in full screen"));
}

// Each client slot keeps its own zoom; a value that is none is ignored.
TEST_F(ProgramZoomTest, TheZoomStaysWithItsSlot)
{
    // The player's home, for each client started in it.
    ClientProcess player;
    ASSERT_NO_FATAL_FAILURE(WriteSettings(player, "zoom1=abc\nzoom2=501\n"));
    PrepareClient().ShareHome(player);
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    ASSERT_TRUE(ShownAt(100)) << "a bad value\n" << Describe();
    ASSERT_TRUE(ClickHits(PagePoint(), false)) << "the page takes no clicks";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Desktop().Key(QStringLiteral("ctrl+equal")));
    ASSERT_TRUE(ShownAt(150));

    // A second client of the player, over the first: its own zoom.
    ClientProcess second;
    second.ShareHome(player);
    ASSERT_TRUE(second.Start(Desktop().Display(), Platform().BaseUrl()));
    const int requests = Platform().CountRequests(kGamePageRequest);
    ASSERT_TRUE(WaitFor(
        [&] {
            if (Platform().CountRequests(kGamePageRequest) > requests)
                return true;
            const std::optional<xcb_window_t> login = FindVisibleWindow([](xcb_window_t w) {
                return View().Name(w) == kSecondTitle && View().Geometry(w).size() == kLoginSize;
            });
            if (login)
                Desktop().Click(View().Geometry(*login).topLeft() + QPoint(16 + 462, 18 + 242));
            return false;
        },
        kStartTimeoutMs))
        << second.OutputTail().toStdString();
    EXPECT_TRUE(ShownAt(100)) << "the second client took the first one's zoom";
    // Not only while its page starts.
    QTest::qWait(1000);
    EXPECT_NEAR(Target().width(), kTargetSize, 1) << "the second client took the first one's zoom";
    second.Kill();

    ASSERT_NO_FATAL_FAILURE(ExitClient());
    PrepareClient().ShareHome(player);
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    EXPECT_TRUE(ShownAt(150)) << "after a restart\n" << Describe();
}
} // namespace
