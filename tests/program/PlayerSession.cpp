/*
 * Drives the velquin client through a private X desktop for end-to-end tests. The X desktop and
 * demo platform are static and shared by a suite, while each test owns one ClientProcess.
 * StartClient records how many game-page requests the platform has already logged. ClickLogIn then
 * clicks the login button until that count rises, and WaitForGameWindow waits for a window with
 * the client's title covering the work area under a gold strip. Title buttons, the shade, the exit
 * question and the tray icon are found from window geometry and averaged screen pixels using the
 * Pixels helpers. TearDown reports failures, drops the client and waits for its windows and tray
 * icon to go.
 */
#include "PlayerSession.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRectF>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {
// The login page's 登录 button: the page starts at (16, 18) of the login
// window, the button's centre is at (462, 242) of the page.
const QPoint kLoginButton(16 + 462, 18 + 242);
// Each pass of the click loop waits at most this long for the request count to rise before
// clicking again.
constexpr int kLoginClickIntervalMs = 300;

// A title button's rectangle relative to the game window's top-right corner; TitleButtonRect adds
// the window's position.
struct ButtonPlace
{
    int rightOffset; // x = window width - rightOffset
    int y;
    int width;
    int height;
};

// A value outside the enum falls through to an empty rectangle.
ButtonPlace PlaceOf(PlayerSession::TitleButton button)
{
    using B = PlayerSession::TitleButton;
    switch (button) {
    case B::Close:
        return {31, 4, 22, 22};
    case B::MaxRestore:
        return {57, 4, 22, 22};
    case B::Minimise:
        return {83, 4, 22, 22};
    case B::FullScreen:
        return {145, 0, 60, 30};
    case B::More:
        return {203, 0, 58, 30};
    case B::Recharge:
        return {261, 0, 58, 30};
    case B::Hide:
        return {319, 0, 58, 30};
    case B::Refresh:
        return {377, 0, 59, 30};
    }
    return {};
}

QString RectText(const QRect& r)
{
    // Width, height and position, e.g. "640x414+320+193".
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// The overlay's shade: one grey level, darker than the page, lighter than black.
bool IsShade(const QColor& c)
{
    // Grey means the channels differ by at most 10; e.g. (40,42,45) gives 5 and passes, while pure
    // black fails the low >= 8 test.
    const int high = std::max({c.red(), c.green(), c.blue()});
    const int low = std::min({c.red(), c.green(), c.blue()});
    return high - low <= 10 && low >= 8 && high <= 90;
}
} // namespace

void PlayerSession::StartDesktop(PrivateDesktop::Kind kind)
{
    // ASSERT_TRUE returns from this void function, so a desktop that fails to start leaves no
    // platform behind.
    s_desktop = new PrivateDesktop(kind);
    QString error;
    ASSERT_TRUE(s_desktop->Start(&error)) << error.toStdString();
    s_platform = new DemoPlatform;
    ASSERT_TRUE(s_platform->Start()) << "the demo platform did not start";
}

bool PlayerSession::TryStartDesktop(PrivateDesktop::Kind kind, QString* error)
{
    // A desktop that failed to start is freed here, never stored; if the platform then fails, both
    // statics stay set and StopDesktop still clears them.
    auto desktop = std::make_unique<PrivateDesktop>(kind);
    if (!desktop->Start(error))
        return false;
    s_desktop = desktop.release();
    s_platform = new DemoPlatform;
    if (!s_platform->Start()) {
        *error = QStringLiteral("the demo platform did not start");
        return false;
    }
    return true;
}

void PlayerSession::StopDesktop()
{
    // The platform goes before the desktop it was started beside.
    delete s_platform;
    s_platform = nullptr;
    delete s_desktop;
    s_desktop = nullptr;
}

void PlayerSession::TearDown()
{
    // Without a running X server nothing can be grabbed or described; the client is then left for
    // the fixture's own destruction.
    if (!s_desktop || !s_desktop->IsRunning())
        return;
    // The screenshot and description come before the client is dropped, so they still show its
    // windows and output.
    if (HasFailure()) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString shot = Desktop().SaveScreenshot(
            QStringLiteral(VELQUIN_BINARY_DIR "/Testing/Temporary/%1.%2.png")
                .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name())));
        std::cout << "screen at the end: " << (shot.isEmpty() ? "(not saved)" : shot.toStdString()) << "\n"
                  << Describe() << std::endl;
    }
    m_client.reset();
    // The client's windows go with its connection; the next test starts clean.
    WaitFor([this] { return ClientWindows().isEmpty() && !TrayIcon(); }, 5000);
}

void PlayerSession::RestartPlatform(const QStringList& arguments)
{
    // The old platform ends before its replacement starts.
    delete s_platform;
    s_platform = new DemoPlatform;
    ASSERT_TRUE(s_platform->Start(arguments)) << "the demo platform did not start";
}

ClientProcess& PlayerSession::PrepareClient()
{
    // Replacing m_client destroys any ClientProcess held before.
    m_client = std::make_unique<ClientProcess>();
    m_clientStarted = false;
    return *m_client;
}

void PlayerSession::StartClient(const ClientProcess::Options& options)
{
    // A prepared but unstarted client is reused; anything else gets a fresh one, so a second call
    // never restarts the same object.
    if (!m_client || m_clientStarted)
        PrepareClient();
    m_clientStarted = true;
    // The request count is a baseline: if the suite already logged 2 game-page requests, login
    // counts only once a 3rd appears.
    m_game = 0;
    m_gameRequestsBefore = Platform().CountRequests(kGamePageRequest);
    ASSERT_TRUE(m_client->Start(Desktop().Display(), Platform().BaseUrl(), options))
        << "could not start "
        << (options.program.isEmpty() ? ClientProcess::Program() : options.program).toStdString();
}

xcb_window_t PlayerSession::WaitForLoginWindow()
{
    xcb_window_t login = 0;
    WaitFor(
        [&] {
            // Ending the wait on exit lets the caller fail at once with login 0 rather than after
            // the full start time-out.
            if (!Client().IsRunning())
                return true;
            // FindVisibleWindow skips m_game, which StartClient reset to 0.
            const std::optional<xcb_window_t> found = FindVisibleWindow([](xcb_window_t w) {
                return View().Name(w) == kTitle && View().Geometry(w).size() == kLoginSize;
            });
            login = found.value_or(0);
            return login != 0;
        },
        kStartTimeoutMs);
    return login;
}

void PlayerSession::LogIn()
{
    xcb_window_t login = 0;
    ASSERT_NO_FATAL_FAILURE(ClickLogIn(&login));
    ASSERT_NO_FATAL_FAILURE(WaitForGameWindow(login));
}

void PlayerSession::ClickLogIn(xcb_window_t* loginWindow)
{
    const xcb_window_t login = WaitForLoginWindow();
    *loginWindow = login;
    // A fatal failure here returns, and LogIn's ASSERT_NO_FATAL_FAILURE then skips waiting for the
    // game window.
    ASSERT_NE(login, 0u) << "no visible login window of 640 x 414\n" << Describe();
    // The page shows once it has loaded; click until the login goes through.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    const auto requested = [this] {
        return Platform().CountRequests(kGamePageRequest) > m_gameRequestsBefore;
    };
    // Each pass checks the client and the deadline, clicks only while the login window is viewable
    // at full size, then waits one interval.
    while (!requested()) {
        ASSERT_TRUE(Client().IsRunning()) << "the client ended before the game page was asked for\n"
                                          << Describe();
        ASSERT_FALSE(deadline.hasExpired()) << "the login did not lead to the game page\n" << Describe();
        const QRect place = View().Geometry(login);
        if (View().IsViewable(login) && place.size() == kLoginSize)
            Desktop().Click(place.topLeft() + kLoginButton);
        WaitFor(requested, kLoginClickIntervalMs);
    }
}

void PlayerSession::WaitForGameWindow(xcb_window_t login, Of of)
{
    // With AnyClient the window may belong to another process, so the started client's exit does
    // not end the wait.
    const bool started = of == Of::StartedClient;
    const QRect workArea = View().WorkArea();
    const bool shown = WaitFor(
        [&] {
            if (started && !Client().IsRunning())
                return true;
            // Reset on every poll so a window that stopped matching is dropped; when several
            // match, the last one listed wins.
            m_game = 0;
            for (xcb_window_t w : VisibleClientWindows()) {
                if (View().Name(w) == kTitle && View().Geometry(w) == workArea)
                    m_game = w;
            }
            // A login of 0 means there is no login window to see go.
            return m_game && (login == 0 || !View().IsViewable(login)) && StripShown();
        },
        kStartTimeoutMs);
    // On time-out shown is false; if the started client ended, shown is true but the running check
    // fails.
    ASSERT_TRUE(shown && m_game && (!started || Client().IsRunning()))
        << "no game window over the work area " << RectText(workArea).toStdString()
        << " with its title strip\n"
        << Describe();
}

void PlayerSession::StartAndLogIn(const ClientProcess::Options& options)
{
    ASSERT_NO_FATAL_FAILURE(StartClient(options));
    ASSERT_NO_FATAL_FAILURE(LogIn());
}

QRect PlayerSession::GameRect()
{
    return View().Geometry(m_game);
}

bool PlayerSession::GameViewable()
{
    return View().IsViewable(m_game);
}

QRect PlayerSession::TitleButtonRect(TitleButton button)
{
    const QRect window = GameRect();
    const ButtonPlace place = PlaceOf(button);
    return QRect(window.x() + window.width() - place.rightOffset, window.y() + place.y, place.width,
                 place.height);
}

QPoint PlayerSession::PagePoint()
{
    const QRect window = GameRect();
    // Half across, three quarters down: a 1280x770 window at (0, 30) gives (640, 607).
    return QPoint(window.x() + window.width() / 2, window.y() + window.height() * 3 / 4);
}

// A band of the strip left of its buttons and right of the game's name,
// averaged: gold there, where the page would be dark blue.
bool PlayerSession::StripShown()
{
    const QRect window = GameRect();
    // Below 700 the band would be under 40 pixels wide; at 700 it is exactly 40.
    if (window.width() < 700)
        return false;
    // E.g. a 1280-wide window samples 620 x 24 pixels from x+200, y+3.
    const QRect band(window.x() + 200, window.y() + 3, window.width() - 660, 24);
    return Pixels::IsGold(Pixels::Mean(View().Grab(band)));
}

bool PlayerSession::ShadeShownOver(const QRect& area)
{
    // A failed grab counts as unshaded.
    const auto shaded = [](const QRect& region) {
        const QImage pixels = View().Grab(region);
        return !pixels.isNull() && IsShade(Pixels::Mean(pixels));
    };
    // Inside: the strip's band and two parts of the page, away from the
    // animation and text in the middle.
    const QRect inside[] = {
        QRect(area.x() + 200, area.y() + 3, 300, 24),
        QRect(area.x() + 40, area.bottom() - 120, 300, 80),
        QRect(area.right() - 340, area.y() + 60, 300, 80),
    };
    // All three inside regions must be shade.
    for (const QRect& region : inside) {
        if (!shaded(region))
            return false;
    }
    // Outside, where the screen goes on: not shaded.
    const QRect screen = View().ScreenRect();
    // Strips 4 to 20 pixels beyond each edge of the area.
    const QRect outside[] = {
        QRect(area.x() - 20, area.y() + 40, 16, 100),
        QRect(area.right() + 4, area.y() + 40, 16, 100),
        QRect(area.x() + 40, area.y() - 20, 100, 16),
        QRect(area.x() + 40, area.bottom() + 4, 100, 16),
    };
    for (const QRect& region : outside) {
        // Strips off the screen are skipped, so an area filling the screen is judged by the inside
        // regions alone.
        if (screen.contains(region) && shaded(region))
            return false;
    }
    return true;
}

double PlayerSession::OffCentre(xcb_window_t window, const QRect& area)
{
    // E.g. an outer centre at (650, 400) against an area centre at (640, 400) gives 10.
    const QPointF offset = QRectF(View().OuterGeometry(window)).center() - QRectF(area).center();
    return std::max(std::abs(offset.x()), std::abs(offset.y()));
}

std::string PlayerSession::Where(xcb_window_t window)
{
    return RectText(View().OuterGeometry(window)).toStdString();
}

QList<xcb_window_t> PlayerSession::ClientWindows()
{
    QList<xcb_window_t> windows;
    for (xcb_window_t window : View().TopLevels()) {
        // Matched by class alone, mapped or not.
        if (View().ClassName(window) == kClientClass)
            windows << window;
    }
    return windows;
}

QList<xcb_window_t> PlayerSession::VisibleClientWindows()
{
    QList<xcb_window_t> windows;
    for (xcb_window_t window : ClientWindows()) {
        if (View().IsViewable(window))
            windows << window;
    }
    return windows;
}

std::optional<xcb_window_t> PlayerSession::FindVisibleWindow(const std::function<bool(xcb_window_t)>& accept)
{
    for (xcb_window_t window : VisibleClientWindows()) {
        // The game window is skipped so searches for the login window or a dialog cannot return
        // it.
        if (window != m_game && accept(window))
            return window;
    }
    return std::nullopt;
}

bool PlayerSession::WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    // qWaitFor keeps processing events between polls.
    return QTest::qWaitFor(condition, timeoutMs);
}

bool PlayerSession::StaysRunning(int ms)
{
    const QDeadlineTimer deadline(ms);
    // Polls every 20 ms so an exit at any point is caught, not only at the end.
    while (!deadline.hasExpired()) {
        if (!Client().IsRunning())
            return false;
        QTest::qWait(20);
    }
    return Client().IsRunning();
}

void PlayerSession::ExpectHiddenAndRunning(const char* after)
{
    // The wait also ends on exit, which StaysRunning then reports.
    EXPECT_TRUE(WaitFor([this] { return !GameViewable() || !Client().IsRunning(); })) << after;
    ASSERT_TRUE(StaysRunning()) << after << ": the client ended, " << Client().HowItEnded().toStdString();
    EXPECT_FALSE(GameViewable()) << after;
    EXPECT_TRUE(TrayIcon().has_value()) << after << ": no tray icon";
}

void PlayerSession::ExpectShownAgain(const char* after, const QRect& where)
{
    // The wait ends early on exit so the next check reports it.
    EXPECT_TRUE(WaitFor([this] { return GameViewable() || !Client().IsRunning(); })) << after;
    EXPECT_TRUE(GameViewable()) << after << "\n" << Describe();
    EXPECT_TRUE(WaitFor([&] { return GameRect() == where && StripShown(); })) << after << "\n" << Describe();
}

void PlayerSession::HideByButtonThenShowFromTray()
{
    const QRect before = GameRect();
    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::Hide)));
    ASSERT_NO_FATAL_FAILURE(ExpectHiddenAndRunning("隐藏"));
    const std::optional<xcb_window_t> icon = TrayIcon();
    ASSERT_TRUE(icon) << Describe();
    // Button 1: a left click on the icon's centre.
    ASSERT_TRUE(Desktop().Click(View().Geometry(*icon).center(), 1));
    ExpectShownAgain("left click on the tray icon", before);
}

xcb_window_t PlayerSession::WaitForExitQuestion()
{
    xcb_window_t box = 0;
    // The wait's result is ignored; box stays 0 on time-out or exit.
    WaitFor([&] {
        box = FindVisibleWindow([](xcb_window_t w) {
                  return View().Name(w).endsWith(QStringLiteral("关闭提示"));
              }).value_or(0);
        return box != 0 || !Client().IsRunning();
    });
    return box;
}

void PlayerSession::AnswerQuestion(xcb_window_t box, Answer answer)
{
    QList<QRect> buttons;
    // Found once the box is painted.
    WaitFor([&] {
        // The whole box is grabbed on each poll, since the count may differ until it is painted.
        buttons = Pixels::FindPushButtons(View().Grab(View().Geometry(box)));
        return buttons.size() == 2;
    });
    ASSERT_EQ(buttons.size(), 2) << "the exit question does not show two buttons\n" << Describe();
    // Sorted left to right, so Yes is index 0.
    std::sort(buttons.begin(), buttons.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    const QRect button = buttons[answer == Answer::Yes ? 0 : 1];
    // Button rectangles are relative to the box, hence the box's top-left is added.
    ASSERT_TRUE(Desktop().Click(View().Geometry(box).topLeft() + button.center()));
}

void PlayerSession::FillCache(int files)
{
    const QString folder = Client().CacheFolder() + QStringLiteral("/filler");
    // Files go 1000 to a subfolder: file 2345 lands in filler/2/f_2345.
    constexpr int kPerFolder = 1000;
    for (int i = 0; i < files; ++i) {
        const QString sub = folder + QStringLiteral("/%1").arg(i / kPerFolder);
        // Each subfolder is made once, at its first file.
        if (i % kPerFolder == 0) {
            ASSERT_TRUE(QDir().mkpath(sub));
        }
        const QByteArray path = QFile::encodeName(sub + QStringLiteral("/f_%1").arg(i));
        // Each file holds 5 bytes.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << path.constData();
        ASSERT_EQ(::write(fd, "cache", 5), 5);
        ::close(fd);
    }
}

std::string PlayerSession::Describe()
{
    QString text;
    // The client parts need only m_client; the window list needs a running server.
    if (m_client)
        text += QStringLiteral("client: %1\n").arg(m_client->HowItEnded());
    if (s_desktop && s_desktop->IsRunning()) {
        text += QStringLiteral("client windows:\n");
        for (xcb_window_t window : ClientWindows()) {
            text +=
                QStringLiteral("  0x%1 \"%2\" %3 %4%5\n")
                    .arg(window, 0, 16)
                    .arg(View().Name(window), RectText(View().Geometry(window)),
                         View().IsViewable(window) ? QStringLiteral("viewable") : QStringLiteral("unmapped"),
                         window == m_game ? QStringLiteral(" (game window)") : QString());
        }
        const std::optional<xcb_window_t> icon = TrayIcon();
        text += QStringLiteral("tray icon: %1\n")
                    .arg(icon ? RectText(View().Geometry(*icon)) : QStringLiteral("none"));
    }
    if (m_client)
        text += QStringLiteral("client output (last lines):\n%1\n").arg(m_client->OutputTail());
    return text.toStdString();
}

namespace Pixels {
QColor Mean(const QImage& image)
{
    // A null image gives an invalid colour, which IsGold rejects.
    if (image.isNull())
        return QColor();
    qint64 r = 0;
    qint64 g = 0;
    qint64 b = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    }
    // n is never zero for a non-null image; the division truncates each channel.
    const qint64 n = qint64(image.width()) * image.height();
    return QColor(int(r / n), int(g / n), int(b / n));
}

double Difference(const QImage& a, const QImage& b)
{
    // 255, the top of the range, stands for images that cannot be compared.
    if (a.isNull() || a.size() != b.size())
        return 255;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    // Divided by three channels times the pixel count, giving 0..255.
    return double(sum) / (3.0 * a.width() * a.height());
}

double Brightness(const QImage& image)
{
    const QColor mean = Mean(image);
    // Rec. 601 luma weights applied to the mean colour.
    return 0.299 * mean.red() + 0.587 * mean.green() + 0.114 * mean.blue();
}

bool IsGold(const QColor& colour)
{
    // E.g. (200, 160, 60) passes all three tests; a dark blue such as (20, 30, 80) fails on red.
    return colour.isValid() && colour.red() >= 110 && colour.red() - colour.blue() >= 50 &&
           colour.green() > colour.blue();
}

QList<QRect> FindPushButtons(const QImage& dialog)
{
    const int w = dialog.width();
    const int h = dialog.height();
    // Too small to hold a button edge of 30 pixels.
    if (w < 40 || h < 20)
        return {};
    // The bottom-right pixel is taken as the dialog's background.
    const QRgb background = dialog.pixel(w - 1, h - 1);
    // Strong means some channel differs from the background by more than 40.
    const auto strong = [&](int x, int y) {
        const QRgb p = dialog.pixel(x, y);
        return std::max({qAbs(qRed(p) - qRed(background)), qAbs(qGreen(p) - qGreen(background)),
                         qAbs(qBlue(p) - qBlue(background))}) > 40;
    };
    // Long runs of border colour in one row: a button's top or bottom edge.
    constexpr int kMinimumEdge = 30;
    const auto edges = [&](int y) {
        QList<QPair<int, int>> found;
        int start = -1;
        // x runs up to w so that a run touching the right edge is still closed.
        for (int x = 0; x <= w; ++x) {
            if (x < w && strong(x, y)) {
                if (start < 0)
                    start = x;
                continue;
            }
            // Runs shorter than 30 pixels are dropped as text or noise.
            if (start >= 0 && x - start >= kMinimumEdge)
                found.append({start, x - 1});
            start = -1;
        }
        return found;
    };
    int bottom = h - 1;
    QList<QPair<int, int>> bottomEdges;
    // Scans upward to the first row holding any edge; the loop decrements once more after finding
    // it, which the next line undoes.
    for (; bottom >= 0 && bottomEdges.isEmpty(); --bottom)
        bottomEdges = edges(bottom);
    ++bottom;
    QList<QRect> buttons;
    for (const auto& [left, right] : std::as_const(bottomEdges)) {
        // The search starts 10 rows up so the bottom border's own rows are not taken as a top
        // edge; a button shorter than that is missed.
        for (int y = bottom - 10; y >= 0; --y) {
            const QList<QPair<int, int>> row = edges(y);
            // A top edge must start and end within 3 pixels of the bottom edge.
            const bool top = std::any_of(row.cbegin(), row.cend(), [&](const QPair<int, int>& edge) {
                return qAbs(edge.first - left) <= 3 && qAbs(edge.second - right) <= 3;
            });
            if (top) {
                // A bottom edge with no matching top yields no button.
                buttons << QRect(QPoint(left, y), QPoint(right, bottom));
                break;
            }
        }
    }
    return buttons;
}
} // namespace Pixels
