/*
 * Checks CGameWnd against the demo platform: its geometry when maximised, restored and full
 * screen, the title strip's painting, the button layout, the rounded or square window mask, Escape
 * and zoom handling around the page, and the exit question. The strip is checked by rendering the
 * window's own surface, without its children, into a transparent image and comparing rows with the
 * left, middle and right skin pictures, loaded once per suite. SkinWithoutLeftPiece swaps the
 * compiled-in skin for one built without the left picture. Two tests outside the fixture set the
 * root window's work area through xprop, and run the login dialog so that it hands its game
 * address to the window.
 */
#include "DemoPlatformSuite.h"
#include "GameTestSupport.h"
#include "app/Texts.h"
#include "controls/SkinImages.h"
#include "game/CGameWnd.h"
#include "login/CVelquinDlg.h"
#include "login/WebFormLogin.h"

#include <QApplication>
#include <QProcess>
#include <QResource>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace GameTestSupport;

// The compiled-in skin goes and comes back as a whole; these live in the
// global namespace, where its registration functions are.
static void UnregisterCompiledSkin()
{
    Q_CLEANUP_RESOURCE(velquin_skin);
}

static void RegisterCompiledSkin()
{
    Q_INIT_RESOURCE(velquin_skin);
}

namespace {
const QString kGamePath = QStringLiteral("/sv/game.php?mode=clientwindow&server=1&token=test");
// The view starts below the strip, kStrip pixels from the window's top.
constexpr int kStrip = CGameWnd::kTitleHeight;

QRect WorkArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window's own surface (the title strip), without its children.
QImage OwnSurface(CGameWnd& wnd)
{
    // Pixels the window leaves unpainted stay at alpha 0, which the full-screen test relies on.
    QImage image(wnd.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Empty RenderFlags draw neither the background nor the children, so only the window's own
    // painting lands here.
    wnd.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Whether row `y` of `strip` from `x0` on shows `piece` (tiled when `tiled`),
// over the piece's opaque pixels and for `width` pixels.
bool ShowsPiece(const QImage& strip, int x0, int width, const QImage& piece, int y, bool tiled = false)
{
    // A missing picture fails the check instead of passing it for want of pixels.
    if (piece.isNull())
        return false;
    for (int dx = 0; dx < width; ++dx) {
        // Tiled, column dx maps into the piece modulo its width: e.g. with a 10-pixel piece, dx 23
        // reads column 3.
        const QColor expected = piece.pixelColor(tiled ? dx % piece.width() : dx, y);
        // Only fully opaque pixels are compared, since others are blended with what lies behind.
        if (expected.alpha() == 255 && strip.pixelColor(x0 + dx, y) != expected)
            return false;
    }
    return true;
}

// All four corner pixels lie outside the mask, while points 8 pixels in and the top edge's middle
// lie inside: e.g. for 1000x700, (999, 0) is out and (991, 691) is in.
bool RoundedCorners(const QRegion& mask, const QSize& size)
{
    const int w = size.width();
    const int h = size.height();
    return !mask.contains(QPoint(0, 0)) && !mask.contains(QPoint(w - 1, 0)) &&
           !mask.contains(QPoint(0, h - 1)) && !mask.contains(QPoint(w - 1, h - 1)) &&
           mask.contains(QPoint(8, 8)) && mask.contains(QPoint(w / 2, 0)) &&
           mask.contains(QPoint(w - 9, h - 9));
}

// Square means the mask is exactly the whole window rectangle.
bool SquareCorners(const QRegion& mask, const QSize& size)
{
    return mask == QRegion(0, 0, size.width(), size.height());
}

// While this lives the skin lacks the title strip's left piece (203): the
// compiled-in pictures give way to a copy built without it.
class SkinWithoutLeftPiece
{
public:
    SkinWithoutLeftPiece()
    {
        UnregisterCompiledSkin();
        // The flag keeps the destructor from unregistering a file that never was registered.
        m_registered = QResource::registerResource(QStringLiteral(VELQUIN_SKIN_WITHOUT_LEFT));
    }
    ~SkinWithoutLeftPiece()
    {
        if (m_registered)
            QResource::unregisterResource(QStringLiteral(VELQUIN_SKIN_WITHOUT_LEFT));
        // The compiled-in skin comes back in every case, so later tests see it.
        RegisterCompiledSkin();
    }
    bool IsInPlace() const
    {
        // Confirms the swap worked: the left picture is gone while the middle one still loads.
        return m_registered && LoadPngImage(203).isNull() && !LoadPngImage(172).isNull();
    }

private:
    bool m_registered = false;
};

class GameWndTest : public DemoPlatformSuite
{
protected:
    static void SetUpTestSuite()
    {
        DemoPlatformSuite::SetUpTestSuite();
        // Loaded once, from the compiled-in skin, before any test swaps it.
        s_left = LoadPngImage(203);
        s_mid = LoadPngImage(172);
        s_right = LoadPngImage(206);
    }

    void SetUp() override
    {
        // A missing picture would make every strip check fail without saying why.
        ASSERT_FALSE(s_left.isNull() || s_mid.isNull() || s_right.isNull());
        m_wnd = std::make_unique<CGameWnd>(s_platform->Url(kGamePath));
        m_wnd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_wnd.get()));
    }

    CGameWnd& Wnd() { return *m_wnd; }

    // The view shows the demo game and its script runs.
    bool WaitForGame()
    {
        const QUrl game(s_platform->Url(kGamePath));
        return QTest::qWaitFor([&] { return View(Wnd()).url() == game; }, kPageTimeoutMs) &&
               WaitForScript(View(Wnd()).page(), QStringLiteral("typeof __events === 'object'"));
    }

    // Left and right pieces at both ends of the strip, the middle tiled between.
    void ExpectStripPainted()
    {
        const QImage strip = OwnSurface(Wnd());
        const int w = Wnd().width();
        // Two rows, so that a piece painted one row off still fails.
        for (int y : {10, 20}) {
            EXPECT_TRUE(ShowsPiece(strip, 0, s_left.width(), s_left, y)) << "left, row " << y;
            // The middle spans from the left piece's end to the right piece's start, e.g. 650
            // pixels from x 200 for a 1000-wide window with pieces 200 and 150 wide.
            EXPECT_TRUE(
                ShowsPiece(strip, s_left.width(), w - s_left.width() - s_right.width(), s_mid, y, true))
                << "middle, row " << y;
            EXPECT_TRUE(ShowsPiece(strip, w - s_right.width(), s_right.width(), s_right, y))
                << "right, row " << y;
        }
    }

    void ExpectMaximised()
    {
        EXPECT_TRUE(Wnd().Placement().IsMaximized());
        EXPECT_FALSE(Wnd().Placement().IsFullScreen());
        EXPECT_EQ(Wnd().geometry(), WorkArea());
        // The view fills all of the window below the strip.
        EXPECT_EQ(View(Wnd()).geometry(), QRect(0, kStrip, WorkArea().width(), WorkArea().height() - kStrip));
        EXPECT_TRUE(Button(Wnd(), "btnRestore")->isVisible());
        EXPECT_FALSE(Button(Wnd(), "btnMax")->isVisible());
        EXPECT_TRUE(RoundedCorners(Wnd().mask(), Wnd().size()));
    }

    void ExpectRestored()
    {
        // The normal rectangle is the normal size centred on the work area.
        QRect centred(QPoint(), CGameWnd::kNormalSize);
        centred.moveCenter(WorkArea().center());
        EXPECT_FALSE(Wnd().Placement().IsMaximized());
        EXPECT_EQ(Wnd().Placement().NormalRect(), centred);
        EXPECT_EQ(Wnd().geometry(), centred);
        // These numbers take a normal size of 1000 by 700 (31 + 669).
        EXPECT_EQ(View(Wnd()).geometry(), QRect(0, 31, 1000, 669));
        EXPECT_TRUE(Button(Wnd(), "btnMax")->isVisible());
        EXPECT_FALSE(Button(Wnd(), "btnRestore")->isVisible());
        // The maximise button takes the restore button's place, 57 pixels from the right edge.
        EXPECT_EQ(Button(Wnd(), "btnMax")->geometry(), QRect(1000 - 57, 4, 22, 22));
        EXPECT_TRUE(RoundedCorners(Wnd().mask(), Wnd().size()));
    }

    inline static QImage s_left, s_mid, s_right;
    std::unique_ptr<CGameWnd> m_wnd;
};

TEST_F(GameWndTest, StartsMaximisedOverTheWorkAreaWithTheStripAndButtonsInPlace)
{
    EXPECT_EQ(Wnd().windowTitle(), QStringLiteral("Solvane极速登录器"));
    ExpectMaximised();
    ExpectStripPainted();

    const int w = Wnd().width();
    const struct
    {
        const char* name;
        QRect place;
    } buttons[] = {
        {"btnClose", {w - 31, 4, 22, 22}}, {"btnRestore", {w - 57, 4, 22, 22}},
        {"btnMin", {w - 83, 4, 22, 22}},   {"btnFullScreen", {w - 145, 0, 60, 30}},
        {"btnMore", {w - 203, 0, 58, 30}}, {"btnRecharge", {w - 261, 0, 58, 30}},
        {"btnHide", {w - 319, 0, 58, 30}}, {"btnRefresh", {w - 377, 0, 59, 30}},
    };
    for (const auto& entry : buttons) {
        EXPECT_TRUE(Button(Wnd(), entry.name)->isVisible()) << entry.name;
        EXPECT_EQ(Button(Wnd(), entry.name)->geometry(), entry.place) << entry.name;
    }
    EXPECT_FALSE(Button(Wnd(), "btnServer")->isVisible());

    // On the real screen: the right piece's last columns, which no button covers.
    QScreen* screen = Wnd().screen();
    // Three pixels from the right edge, on row 15; the real screen must show the right piece's
    // pixel at the same offset.
    const QPoint probe(w - 3, 15);
    const QColor expected = s_right.pixelColor(s_right.width() - 3, 15);
    // Waited for, as the screen may show the window's pixels only some time after it is exposed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return screen->grabWindow(0, Wnd().x() + probe.x(), Wnd().y() + probe.y(), 1, 1)
                       .toImage()
                       .pixelColor(0, 0) == expected;
        },
        kPageTimeoutMs));

    // The game also loads, with its script running.
    EXPECT_TRUE(WaitForGame());
}

TEST_F(GameWndTest, RestoreAndMaximiseButtonsSwitchGeometry)
{
    QTest::mouseClick(Button(Wnd(), "btnRestore"), Qt::LeftButton);
    ExpectRestored();
    ExpectStripPainted();

    QTest::mouseClick(Button(Wnd(), "btnMax"), Qt::LeftButton);
    ExpectMaximised();
    ExpectStripPainted();
}

TEST_F(GameWndTest, RestoreReturnsWhereThePlayerMovedTheWindow)
{
    Wnd().Restore();
    const QPoint moved = WorkArea().topLeft() + QPoint(37, 23);
    Wnd().move(moved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Wnd().pos() == moved; }, kPageTimeoutMs));
    // The normal rectangle follows the player's move, so maximising and restoring come back to it.
    EXPECT_EQ(Wnd().Placement().NormalRect(), QRect(moved, CGameWnd::kNormalSize));
    Wnd().Maximize();
    ExpectMaximised();
    Wnd().Restore();
    EXPECT_EQ(Wnd().geometry(), QRect(moved, CGameWnd::kNormalSize));
}

TEST_F(GameWndTest, DoubleClickOnTheStripToggles)
{
    // On the strip and left of every button, both maximised and restored.
    const QPoint onStrip(300, 12);
    QTest::mouseDClick(&Wnd(), Qt::LeftButton, {}, onStrip);
    ExpectRestored();
    QTest::mouseDClick(&Wnd(), Qt::LeftButton, {}, onStrip);
    ExpectMaximised();
}

TEST_F(GameWndTest, FullScreenHidesTheStripAndEscapeComesBack)
{
    Wnd().EnterFullScreen();
    const QRect screen = Wnd().screen()->geometry();
    EXPECT_TRUE(Wnd().Placement().IsFullScreen());
    EXPECT_EQ(Wnd().geometry(), screen);
    EXPECT_EQ(View(Wnd()).geometry(), QRect(QPoint(), screen.size()));
    for (QAbstractButton* button : Wnd().findChildren<QAbstractButton*>())
        EXPECT_FALSE(button->isVisible());
    // In full screen the mask has no rounded corners.
    EXPECT_TRUE(SquareCorners(Wnd().mask(), Wnd().size()));
    const QImage surface = OwnSurface(Wnd());
    // A point in the middle piece's span stays transparent, so nothing of the strip is painted.
    EXPECT_EQ(surface.pixelColor(s_left.width() + 5, 15).alpha(), 0) << "no strip painted in full screen";

    // Escape is the active window's key.
    Wnd().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Wnd()));
    QTest::keyClick(&Wnd(), Qt::Key_Escape);
    EXPECT_TRUE(Wnd().isVisible());
    EXPECT_FALSE(Wnd().Placement().IsFullScreen());
    ExpectMaximised();
    ExpectStripPainted();
    for (const char* name :
         {"btnClose", "btnMin", "btnFullScreen", "btnMore", "btnRecharge", "btnHide", "btnRefresh"})
        EXPECT_TRUE(Button(Wnd(), name)->isVisible()) << name;

    // Outside full screen Escape leaves everything as it is.
    QTest::keyClick(&Wnd(), Qt::Key_Escape);
    EXPECT_TRUE(Wnd().isVisible());
    ExpectMaximised();

    // The page takes every other key, but not Escape in full screen.
    Wnd().EnterFullScreen();
    QWidget* input = PageInputWidget(View(Wnd()));
    ASSERT_NE(input, nullptr);
    // Escape sent to the page's input widget still leaves full screen.
    QTest::keyClick(input, Qt::Key_Escape);
    EXPECT_FALSE(Wnd().Placement().IsFullScreen());
    ExpectMaximised();
}

TEST_F(GameWndTest, FullScreenFromRestoredComesBackMaximised)
{
    Wnd().Restore();
    Wnd().EnterFullScreen();
    EXPECT_EQ(Wnd().geometry(), Wnd().screen()->geometry());
    Wnd().LeaveFullScreen();
    // Leaving full screen gives a maximised window even when it entered restored.
    ExpectMaximised();
}

TEST_F(GameWndTest, MissingPicturePaintsTheRest)
{
    // The fixture's window goes first, so the only window left is built under the swapped skin.
    m_wnd.reset();
    SkinWithoutLeftPiece skin;
    ASSERT_TRUE(skin.IsInPlace());
    CGameWnd wnd;
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    const QImage strip = OwnSurface(wnd);
    const int w = wnd.width();
    // Without the left piece the tiled middle starts at x 0 and reaches the right piece.
    EXPECT_TRUE(ShowsPiece(strip, 0, w - s_right.width(), s_mid, 15, true));
    EXPECT_TRUE(ShowsPiece(strip, w - s_right.width(), s_right.width(), s_right, 15));
}

TEST_F(GameWndTest, LeftPressIntoThePageClosesTheDropDownAndReachesThePage)
{
    CMyHtmlView& view = View(Wnd());
    ASSERT_TRUE(WaitForGame());
    QWidget* input = PageInputWidget(view);
    ASSERT_NE(input, nullptr);
    CMenuMoreSetDlg& menu = MoreMenu(Wnd());
    // Opens the More drop-down, whose button stays latched while it shows.
    Commands(Wnd()).OpenMoreMenu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    ASSERT_TRUE(MoreButtonLatched(Wnd()));
    QSignalSpy announced(&view, &CMyHtmlView::leftPressInPage);

    // One left press into the page must close the menu, unlatch the button and raise the signal
    // once.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(announced.size(), 1);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(MoreButtonLatched(Wnd()));
    // The press also reaches the page, as its first counted left press.
    EXPECT_TRUE(WaitForScript(view.page(), QStringLiteral("__events.mousedown[0] === 1")));
}

// The zoom keys and Ctrl+wheel zoom the page, unless the page cancels them for
// a use of its own (a map that zooms itself).
TEST_F(GameWndTest, ZoomKeysAndWheelStayThePagesWhereItCancelsThem)
{
    CMyHtmlView& view = View(Wnd());
    ASSERT_TRUE(WaitForGame());
    QWidget* input = PageInputWidget(view);
    ASSERT_NE(input, nullptr);
    const QPoint inPage(400, 300);
    // This click puts focus into the page, so the key clicks below go to it.
    QTest::mouseClick(input, Qt::LeftButton, {}, inPage);
    const auto key = [&](Qt::Key k) { QTest::keyClick(input, k, Qt::ControlModifier); };
    // One wheel notch, 120, held with Ctrl, sent straight to the input widget.
    const auto wheel = [&](int delta) {
        QWheelEvent event(inPage, input->mapToGlobal(QPointF(inPage)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(input, &event);
    };
    const auto zoomIs = [&](double factor) {
        return QTest::qWaitFor([&] { return std::abs(view.zoomFactor() - factor) < 1e-3; }, kPageTimeoutMs);
    };

    // From 1.0 Ctrl+= gives 1.1, a wheel notch 1.25, and Ctrl+0 resets to 1.0.
    key(Qt::Key_Equal);
    EXPECT_TRUE(zoomIs(1.1)) << view.zoomFactor();
    wheel(120);
    EXPECT_TRUE(zoomIs(1.25)) << view.zoomFactor();
    key(Qt::Key_0);
    EXPECT_TRUE(zoomIs(1.0)) << view.zoomFactor();

    // The page cancels Ctrl+wheel and Ctrl+= and counts each; passive: false is needed for
    // preventDefault to work in a wheel listener.
    EvalJs(view.page(),
           QStringLiteral("window.__ownZoom = 0;"
                          "addEventListener('wheel', function (e) {"
                          "  if (e.ctrlKey) { e.preventDefault(); __ownZoom++; } }, {passive: false});"
                          "addEventListener('keydown', function (e) {"
                          "  if (e.ctrlKey && e.key === '=') { e.preventDefault(); __ownZoom++; } });"));
    key(Qt::Key_Equal);
    wheel(120);
    // Both cancelled inputs reached the page, and neither may change the zoom.
    ASSERT_TRUE(WaitForScript(view.page(), QStringLiteral("__ownZoom === 2")));
    // A key the page lets pass still zooms, from 100 %.
    key(Qt::Key_Minus);
    EXPECT_TRUE(zoomIs(0.9)) << view.zoomFactor();
    // A cancelled wheel event that the view applied late would show only after a pause.
    QTest::qWait(300);
    EXPECT_NEAR(view.zoomFactor(), 0.9, 1e-3) << "a cancelled Ctrl+wheel zoomed late";
}

// 是 is the answer Enter gives; it ends the program with 0.
TEST_F(GameWndTest, CloseButtonAsksAndEnterEndsTheProgramWithZero)
{
    // Made without a game address, so its view stays blank.
    m_wnd.reset();
    CGameWnd wnd;
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    ProgramEndRecorder end;
    // Answered with Return, so the default button decides.
    MessageBoxAnswer answer([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    QTest::mouseClick(Button(wnd, "btnClose"), Qt::LeftButton);

    const MessageBoxSeen& question = answer.Seen();
    ASSERT_TRUE(question.seen);
    EXPECT_EQ(question.objectName, QStringLiteral("exitQuestion"));
    EXPECT_EQ(question.title, QStringLiteral("关闭提示"));
    EXPECT_EQ(question.text, QStringLiteral("是否退出Solvane极速登录器？"));
    EXPECT_EQ(question.modality, Qt::WindowModal);
    EXPECT_EQ(question.owner, &wnd);
    EXPECT_EQ(question.defaultButton, QMessageBox::Yes);
    // Exactly one program end, with code 0.
    EXPECT_EQ(end.Codes(), QList<int>{0});
    EXPECT_TRUE(View(wnd).url().isEmpty()) << "an empty game address leaves the view blank";
}

// A panel at the top of the screen: the window fits below it, not under it.
TEST(GameWndWorkAreaTest, FitsAtTheWorkAreaOrigin)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect panelFree(screen.x(), screen.y() + 40, screen.width(), screen.height() - 40);
    // QProcess::execute returns xprop's exit code; 0 is success.
    auto setWorkArea = [](const QStringList& arguments) {
        return QProcess::execute(QStringLiteral("xprop"), QStringList{QStringLiteral("-root")} + arguments) ==
               0;
    };
    // Four 32-bit cardinals, x, y, width and height, for one desktop: the screen less 40 pixels at
    // the top.
    ASSERT_TRUE(setWorkArea({"-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                             QStringLiteral("%1,%2,%3,%4")
                                 .arg(panelFree.x())
                                 .arg(panelFree.y())
                                 .arg(panelFree.width())
                                 .arg(panelFree.height())}));
    // Removes the property on every way out of the test, including a failed assertion or the skip.
    struct Cleanup
    {
        std::function<void()> run;
        ~Cleanup() { run(); }
    } cleanup{[&] { setWorkArea({"-remove", "_NET_WORKAREA"}); }};
    // Qt may not follow the property on every X server; the test is then skipped, not failed.
    if (!QTest::qWaitFor([&] { return WorkArea() == panelFree; }, 5000))
        GTEST_SKIP() << "this X server's work area does not follow _NET_WORKAREA";

    CGameWnd wnd;
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    // The window fills the area below the panel, from its origin.
    EXPECT_EQ(wnd.geometry(), panelFree);
    EXPECT_EQ(View(wnd).geometry(), QRect(0, kStrip, panelFree.width(), panelFree.height() - kStrip));
    wnd.EnterFullScreen();
    // Full screen still covers the panel, and leaving it goes back below.
    EXPECT_EQ(wnd.geometry(), screen);
    wnd.LeaveFullScreen();
    EXPECT_EQ(wnd.geometry(), panelFree);
}

// The normal start: the login window takes the game address its page leads
// to, and the game window opens it, as the program hands it over.
TEST(GameWndLoginTest, OpensTheGameTheLoginLeadsTo)
{
    // A platform of the test's own, started here since this test has no suite.
    DemoPlatform platform;
    ASSERT_TRUE(platform.Start());
    qputenv("VELQUIN_WEB_BASE", platform.BaseUrl().toUtf8());
    // The API base carries a trailing slash, the web base none.
    qputenv("VELQUIN_API_BASE", (platform.BaseUrl() + QStringLiteral("/")).toUtf8());

    CVelquinDlg login;
    QSignalSpy accepted(&login, &QDialog::accepted);
    login.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return login.WebForm() && login.WebForm()->GetScriptWindow(); },
                                kPageTimeoutMs));
    // Starts the login from the page's own script, as its login button would.
    login.WebForm()->GetScriptWindow()->runJavaScript(QStringLiteral("startLogin()"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !accepted.isEmpty(); }, kPageTimeoutMs));
    EXPECT_FALSE(login.isVisible());

    // The game window opens the address the login dialog kept.
    CGameWnd wnd(login.GameUrl());
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View(wnd).url().isEmpty(); }, kPageTimeoutMs));
    const QUrl game = View(wnd).url();
    EXPECT_EQ(game.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(game.path(), QStringLiteral("/sv/game.php"));
    EXPECT_TRUE(game.query().contains(QStringLiteral("mode=clientwindow")));
    EXPECT_EQ(wnd.geometry(), WorkArea());
    // Requested once, by the game view: many game addresses work only once.
    ASSERT_TRUE(WaitForScript(View(wnd).page(), QStringLiteral("typeof __events === 'object'")));
    // The login did not request the game address itself; only the game view did, once.
    EXPECT_EQ(platform.CountRequests(QStringLiteral("/sv/game.php")), 1);
}
} // namespace
