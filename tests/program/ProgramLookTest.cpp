// What the player sees of the client's smaller pieces, read from the screen of
// a bare X server with a tray host: the login window's round buttons, the
// capture's information box and the drop-down's last row. The deployment shows
// the capture and the drop-down's added rows (VELQUIN_EXTRAS).
#include "PlayerSession.h"

#include <QTest>

#include <algorithm>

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
