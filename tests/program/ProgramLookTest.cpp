// What the player sees of the client's smaller pieces, read from the screen of
// a bare X server with a tray host: the game's first frames, the login window's
// round buttons, the capture's information box and the drop-down's last row.
// The deployment shows the capture and the drop-down's added rows (VELQUIN_EXTRAS).
#include "PlayerSession.h"

#include <QDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <functional>
#include <optional>

#include <cmath>

namespace {
// Relative luminance and contrast ratio as accessibility guidelines define them.
double Luminance(QRgb c)
{
    const auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const QList<int> kColumns = {10, 40, 70};

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::string Rgb(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).toStdString();
}

// Pixels of one kind in a picture: how many, and the box around them.
struct Spot
{
    int count = 0;
    QRect box;

    std::string Text() const
    {
        return QStringLiteral("%1 pixels in %2x%3 at %4,%5")
            .arg(count)
            .arg(box.width())
            .arg(box.height())
            .arg(box.x())
            .arg(box.y())
            .toStdString();
    }
};

Spot Find(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& kind)
{
    Spot spot;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (!kind(image.pixel(x, y)))
                continue;
            ++spot.count;
            spot.box |= QRect(x, y, 1, 1);
        }
    }
    return spot;
}

// The demo game's hero: a disc of radius 18 shaded from pale to mid blue.
bool IsHero(QRgb c)
{
    return qBlue(c) >= 200 && qGreen(c) >= 110 && qRed(c) <= 195;
}

// Its stars, gold (#ffd36e).
bool IsStar(QRgb c)
{
    return qRed(c) >= 230 && qGreen(c) >= 170 && qGreen(c) <= 235 && qBlue(c) <= 160;
}

// The sky's blue, which the page's body (#070b1f) does not reach, down the left edge.
bool ShowsSky(const QImage& frame)
{
    const QRgb low = frame.pixel(4, frame.height() * 6 / 10);
    return qBlue(low) > 70 && qBlue(low) > qRed(low) + 40;
}

// The size the last game page told the platform it read at `at` ("start", "load").
std::optional<QSize> ToldSize(const QStringList& log, const QString& at)
{
    const QString start = QStringLiteral("GET /sv/size?at=") + at + u'&';
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        const QString& line = *it;
        if (!line.startsWith(start))
            continue;
        const QUrlQuery query(QUrl(line.section(u' ', 1, 1)).query());
        return QSize(query.queryItemValue(QStringLiteral("w")).toInt(),
                     query.queryItemValue(QStringLiteral("h")).toInt());
    }
    return std::nullopt;
}

std::string SizeText(const std::optional<QSize>& size)
{
    return size ? QStringLiteral("%1x%2").arg(size->width()).arg(size->height()).toStdString() : "none";
}

class ProgramLookTest : public PlayerSession
{
protected:
    static void SetUpTestSuite() { StartDesktop(PrivateDesktop::Kind::Trayer); }
    static void TearDownTestSuite() { StopDesktop(); }

    static ClientProcess::Options Extras()
    {
        ClientProcess::Options options;
        options.extras = true;
        return options;
    }
};

// The game is laid out in the game view's size before its first frame: the
// page reads that size when its script starts and at its load event, and the
// first picture the player sees shows the hero small at the view's centre and
// the stars spread over the view. A page laid out in a smaller view first
// stretches its picture or crowds its stars into a corner, and a game that
// sizes itself once, at load, stays so.
TEST_F(ProgramLookTest, TheGameIsDrawnInTheViewsSizeFromItsFirstFrame)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    const QRect view = GameRect().adjusted(0, 31, 0, 0);
    QImage frame;
    ASSERT_TRUE(WaitFor([&] {
        frame = View().Grab(view);
        return frame.size() == view.size() && ShowsSky(frame);
    })) << "the game does not show\n"
        << Describe();

    // Below the score and above the help line.
    const QRect field(0, 70, view.width(), view.height() - 120);
    const Spot hero = Find(frame, field, IsHero);
    const QRect centre(view.width() / 2 - 30, view.height() / 2 - 30, 60, 60);
    EXPECT_GE(Find(frame, centre, IsHero).count, 500) << "hero: " << hero.Text();
    EXPECT_LE(hero.count, 3000) << "hero: " << hero.Text();
    const Spot stars = Find(frame, field, IsStar);
    EXPECT_GE(stars.count, 60) << "stars: " << stars.Text();
    EXPECT_GE(std::max(stars.box.width(), stars.box.height()), 150) << "stars: " << stars.Text();
    if (HasFailure())
        frame.save(QDir::temp().filePath(QStringLiteral("velquin-first-frame.png")));

    ASSERT_TRUE(Platform().WaitForRequest(QStringLiteral("GET /sv/size?at=load"))) << Describe();
    const QStringList log = Platform().RequestLog();
    EXPECT_EQ(SizeText(ToldSize(log, QStringLiteral("start"))), SizeText(view.size())) << "at script start";
    EXPECT_EQ(SizeText(ToldSize(log, QStringLiteral("load"))), SizeText(view.size())) << "at load";
}

// The minimise and close buttons are round and sit on the login page: what
// shows at their corners is the page, not a dark square.
TEST_F(ProgramLookTest, TheLoginWindowsRoundButtonsShowThePageAtTheirCorners)
{
    ASSERT_NO_FATAL_FAILURE(StartClient());
    const xcb_window_t login = WaitForLoginWindow();
    ASSERT_NE(login, 0u) << Describe();
    const QRect window = View().Geometry(login);
    // Both buttons, 22 x 22, side by side at the page's top right.
    const QRect buttons(window.x() + window.width() - 52, window.y() + 18, 46, 22);
    const QPoint beside = buttons.topLeft() + QPoint(-3, 1);
    // The login page is dark blue there once it shows.
    ASSERT_TRUE(WaitFor([&] {
        const QRgb page = View().Pixel(beside);
        return qBlue(page) > qRed(page) + 20;
    })) << "the login page does not show\n"
        << Describe();
    const QList<QPoint> corners = {buttons.topLeft(), buttons.bottomLeft(),
                                   QPoint(buttons.right(), buttons.top()), buttons.bottomRight()};
    const auto cornersShowThePage = [&] {
        const QRgb page = View().Pixel(beside);
        return std::all_of(corners.begin(), corners.end(),
                           [&](const QPoint& corner) { return Near(View().Pixel(corner), page, 24); });
    };
    if (!WaitFor(cornersShowThePage, 3000)) {
        const QRgb page = View().Pixel(beside);
        for (const QPoint& corner : corners)
            ADD_FAILURE() << "corner " << corner.x() << "," << corner.y() << " shows "
                          << Rgb(View().Pixel(corner)) << ", the page beside it " << Rgb(page);
    }
}

// The size and colour read-out of the capture stands out from its dark box.
TEST_F(ProgramLookTest, TheCaptureInformationBoxReadsClearly)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn(Extras()));
    ASSERT_TRUE(Desktop().MoveTo(QPoint(400, 300)));
    ASSERT_TRUE(Desktop().Key(QStringLiteral("ctrl+shift+a")));
    std::optional<xcb_window_t> overlay;
    ASSERT_TRUE(WaitFor([&] {
        overlay = FindVisibleWindow([](xcb_window_t w) { return View().Geometry(w) == View().ScreenRect(); });
        return overlay.has_value();
    })) << "no capture overlay\n"
        << Describe();
    // A move draws the box next to the pointer: 111 x 120 at (+5, +25), its
    // two text lines from 90 pixels down.
    ASSERT_TRUE(Desktop().MoveTo(QPoint(402, 302)));
    const QRect box(407, 327, 111, 120);
    QImage lines;
    const QRgb ground = qRgb(0x1c, 0x15, 0x10);
    ASSERT_TRUE(WaitFor([&] {
        lines = View().Grab(QRect(box.x() + 4, box.y() + 88, 100, 30));
        return !lines.isNull() && Near(lines.pixel(lines.width() - 1, 0), ground, 12);
    })) << "no information box at "
        << box.x() << "," << box.y();
    double best = 1;
    for (int y = 0; y < lines.height(); ++y)
        for (int x = 0; x < lines.width(); ++x)
            best = std::max(best, Contrast(lines.pixel(x, y), ground));
    EXPECT_GE(best, 4.5) << "the read-out's text against its box";
    ASSERT_TRUE(Desktop().Key(QStringLiteral("Escape")));
    EXPECT_TRUE(WaitFor([&] { return !View().IsViewable(*overlay); }));
}

// With rows added to the drop-down, its frame still closes it at its bottom
// edge: no strip of wood below the last row.
TEST_F(ProgramLookTest, TheDropDownEndsWithItsFrame)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn(Extras()));
    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::More)));
    std::optional<xcb_window_t> menu;
    ASSERT_TRUE(WaitFor([&] {
        menu = FindVisibleWindow([](xcb_window_t w) { return View().Geometry(w).width() == 82; });
        return menu.has_value();
    })) << "no drop-down\n"
        << Describe();
    const QRect rect = View().Geometry(*menu);
    ASSERT_GT(rect.height(), 49) << "no rows added";
    const QRgb frame = qRgb(0x8a, 0x5a, 0x26);
    QImage bottom;
    // The frame line closes the menu: the last pixel row is the frame, the one
    // above it is not.
    const auto closedByTheFrame = [&] {
        bottom = View().Grab(QRect(rect.x(), rect.bottom() - 1, rect.width(), 2));
        return bottom.height() == 2 && std::all_of(kColumns.begin(), kColumns.end(), [&](int x) {
                   return Near(bottom.pixel(x, 1), frame, 16) && !Near(bottom.pixel(x, 0), frame, 16);
               });
    };
    EXPECT_TRUE(WaitFor(closedByTheFrame, 3000))
        << "last two rows at x 40: "
        << (bottom.isNull() ? std::string("none")
                            : Rgb(bottom.pixel(40, 0)) + " " + Rgb(bottom.pixel(40, 1)));
    ASSERT_TRUE(Desktop().Key(QStringLiteral("Escape")));
}
} // namespace
