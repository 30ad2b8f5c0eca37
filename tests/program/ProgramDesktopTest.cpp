// The client under a window manager (openbox) with a panel (tint2: taskbar,
// tray and clock along the bottom edge, outside the work area).
#include "PlayerSession.h"

#include <QDir>

namespace {
class ProgramDesktopTest : public PlayerSession
{
protected:
    static void SetUpTestSuite() { StartDesktop(PrivateDesktop::Kind::Openbox); }
    static void TearDownTestSuite() { StopDesktop(); }
};

// Both measured from the windows' X geometry grown by _NET_FRAME_EXTENTS:
// the login window and the game window are frameless, the question gets
// openbox's title bar and border, and its whole frame is what has to sit in
// the middle.
TEST_F(ProgramDesktopTest, LoginWindowAndExitQuestionAreCentred)
{
    const QRect workArea = View().WorkArea();
    ASSERT_NE(workArea, View().ScreenRect()) << "the panel takes no room";
    ASSERT_NO_FATAL_FAILURE(StartClient());
    const xcb_window_t login = WaitForLoginWindow();
    ASSERT_NE(login, 0u) << Describe();
    EXPECT_TRUE(WaitFor([&] { return OffCentre(login, workArea) <= 2; }))
        << "login window at " << Where(login) << ", work area " << workArea.width() << "x"
        << workArea.height();

    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::Close)));
    const xcb_window_t box = WaitForExitQuestion();
    ASSERT_NE(box, 0u) << "no exit question\n" << Describe();
    const QRect game = View().OuterGeometry(GameWindow());
    EXPECT_TRUE(WaitFor([&] { return OffCentre(box, game) <= 2; }))
        << "question at " << Where(box) << " (frame included), game window " << Where(GameWindow());
    ASSERT_NO_FATAL_FAILURE(AnswerQuestion(box, Answer::No));
    EXPECT_TRUE(StaysRunning()) << Client().HowItEnded().toStdString();
}

// The login window's top strip drags it; a click there does not. A window
// manager's move asked for after a quick click's release would follow the
// pointer until the next click and carry the window away.
TEST_F(ProgramDesktopTest, TheLoginWindowMovesOnlyWhenDragged)
{
    ASSERT_NO_FATAL_FAILURE(StartClient());
    const xcb_window_t login = WaitForLoginWindow();
    ASSERT_NE(login, 0u) << Describe();
    ASSERT_TRUE(WaitFor([&] { return OffCentre(login, View().WorkArea()) <= 2; })) << Where(login);
    const QPoint before = View().Geometry(login).topLeft();
    const QPoint strip = before + QPoint(200, 12);

    ASSERT_TRUE(Desktop().Click(strip));
    ASSERT_TRUE(Desktop().MoveTo(strip + QPoint(300, 200)));
    EXPECT_FALSE(WaitFor([&] { return View().Geometry(login).topLeft() != before; }, 1500))
        << "a click let the window follow the pointer to " << Where(login);
    ASSERT_EQ(View().Geometry(login).topLeft(), before);

    const QPoint by(-60, 40);
    ASSERT_TRUE(Desktop().MoveTo(strip));
    ASSERT_TRUE(Desktop().Xdo({QStringLiteral("mousedown"), QStringLiteral("1")}));
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE(Desktop().MoveTo(strip + by * step / 4));
    EXPECT_TRUE(WaitFor([&] { return View().Geometry(login).topLeft() == before + by; }))
        << "dragged by " << by.x() << "," << by.y() << " from " << before.x() << "," << before.y() << " to "
        << Where(login);
    ASSERT_TRUE(Desktop().Xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
    const QPoint dropped = View().Geometry(login).topLeft();
    ASSERT_TRUE(Desktop().MoveTo(strip + QPoint(200, 100)));
    EXPECT_FALSE(WaitFor([&] { return View().Geometry(login).topLeft() != dropped; }, 1500))
        << "the window followed the pointer after the drag, to " << Where(login);
}

TEST_F(ProgramDesktopTest, AltF4AsksTheExitQuestion)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    ASSERT_TRUE(Desktop().Click(PagePoint()));
    ASSERT_TRUE(Desktop().Key(QStringLiteral("alt+F4")));
    xcb_window_t box = WaitForExitQuestion();
    ASSERT_NE(box, 0u) << "no exit question after Alt+F4\n" << Describe();
    ASSERT_NO_FATAL_FAILURE(AnswerQuestion(box, Answer::No));
    EXPECT_TRUE(WaitFor([&] { return !View().IsViewable(box); }));
    ASSERT_TRUE(StaysRunning()) << Client().HowItEnded().toStdString();
    EXPECT_TRUE(GameViewable());
    EXPECT_TRUE(WaitFor([this] { return GameRect() == View().WorkArea() && StripShown(); })) << Describe();

    ASSERT_TRUE(Desktop().Click(PagePoint()));
    ASSERT_TRUE(Desktop().Key(QStringLiteral("alt+F4")));
    box = WaitForExitQuestion();
    ASSERT_NE(box, 0u) << "no exit question after the second Alt+F4\n" << Describe();
    ASSERT_NO_FATAL_FAILURE(AnswerQuestion(box, Answer::Yes));
    ASSERT_TRUE(Client().WaitForExit(kTimeoutMs)) << "是 did not end the client";
    EXPECT_EQ(Client().ExitCode(), 0) << Client().HowItEnded().toStdString();
}

// While the cache is cleaned a shade covers the game window; the taskbar
// keeps showing the one game window, no button for the shade.
TEST_F(ProgramDesktopTest, CacheCleaningShadeAddsNoTaskbarEntry)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    ASSERT_EQ(Desktop().TaskbarEntries(), QList<xcb_window_t>{GameWindow()}) << Describe();
    ASSERT_NO_FATAL_FAILURE(FillCache(30000));

    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::More)));
    std::optional<xcb_window_t> dropDown;
    ASSERT_TRUE(WaitFor([&] {
        dropDown = FindVisibleWindow([](xcb_window_t w) { return View().Geometry(w).width() == 82; });
        return dropDown.has_value();
    })) << "no drop-down\n"
        << Describe();
    // Its second row, 清除缓存, below the 26-pixel row of 游戏官网.
    const QRect menu = View().Geometry(*dropDown);
    ASSERT_TRUE(Desktop().Click(QPoint(menu.center().x(), menu.y() + 26 + 12)));

    QStringList extraEntries;
    const auto watchTaskbar = [&] {
        for (xcb_window_t entry : Desktop().TaskbarEntries()) {
            const QString text = QStringLiteral("0x%1 \"%2\" of %3")
                                     .arg(entry, 0, 16)
                                     .arg(View().Name(entry), View().ClassName(entry));
            if (entry != GameWindow() && !extraEntries.contains(text))
                extraEntries << text;
        }
    };
    const bool shaded = WaitFor([&] {
        watchTaskbar();
        return ShadeShownOver(GameRect());
    });
    ASSERT_TRUE(shaded) << "no shade over the game window while the cache is cleaned\n" << Describe();
    EXPECT_TRUE(WaitFor(
        [&] {
            watchTaskbar();
            return !ShadeShownOver(GameRect()) && StripShown();
        },
        60000))
        << "the shade stays";
    EXPECT_TRUE(extraEntries.isEmpty()) << "taskbar entries besides the game window: "
                                        << extraEntries.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(QDir(Client().CacheFolder() + QStringLiteral("/filler")).exists())
        << "the cache was not emptied";
    EXPECT_TRUE(Client().IsRunning());
}

TEST_F(ProgramDesktopTest, HideButtonThenPanelTrayIconBringTheWindowBack)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    HideByButtonThenShowFromTray();
}

// Full screen covers the panel too and drops the strip; Escape or the key
// again, with the keyboard in the game page, bring back the work area.
TEST_F(ProgramDesktopTest, FullScreenKeyAndEscapeWithTheFocusInThePage)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    const QRect workArea = GameRect();
    const QRect screen = View().ScreenRect();
    const auto fullScreen = [&] { return GameRect() == screen && !StripShown(); };
    const auto backInWorkArea = [&] { return GameRect() == workArea && StripShown(); };

    for (const QString& leave : {QStringLiteral("F11"), QStringLiteral("Escape")}) {
        const std::string what = "leaving with " + leave.toStdString();
        ASSERT_TRUE(Desktop().Click(PagePoint()));
        ASSERT_TRUE(Desktop().Key(QStringLiteral("F11")));
        ASSERT_TRUE(WaitFor(fullScreen)) << what << ": F11 did not enter full screen\n" << Describe();
        ASSERT_TRUE(Desktop().Click(PagePoint()));
        ASSERT_TRUE(Desktop().Key(leave));
        EXPECT_TRUE(WaitFor(backInWorkArea)) << what << "\n" << Describe();
        if (!backInWorkArea())
            return;
    }
}
} // namespace
