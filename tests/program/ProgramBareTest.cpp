// The client on a desktop without a window manager, trayer holding the tray
// at the top centre of the screen.
#include "PlayerSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

namespace {
class ProgramBareTest : public PlayerSession
{
protected:
    static void SetUpTestSuite() { StartDesktop(PrivateDesktop::Kind::Trayer); }
    static void TearDownTestSuite() { StopDesktop(); }

    bool RightClickTrayIcon(QPoint* pointer)
    {
        const std::optional<xcb_window_t> icon = TrayIcon();
        if (!icon)
            return false;
        // Two presses at one place within the double-click time make a
        // double click, which opens no menu; a player's clicks lie further apart.
        if (m_sinceRightClick.isValid() && m_sinceRightClick.elapsed() < kDoubleClickMs)
            QTest::qWait(int(kDoubleClickMs - m_sinceRightClick.elapsed()));
        m_sinceRightClick.start();
        *pointer = View().Geometry(*icon).center();
        return Desktop().Click(*pointer, 3);
    }

    // The tray menu: a new small window of the client's.
    std::optional<xcb_window_t> WaitForTrayMenu()
    {
        std::optional<xcb_window_t> menu;
        WaitFor([&] {
            menu = FindVisibleWindow([](xcb_window_t w) {
                const QRect r = View().Geometry(w);
                return r.width() < 400 && r.height() > 40 && r.height() < 200;
            });
            return menu.has_value();
        });
        return menu;
    }

    void OpenTrayMenu(xcb_window_t* menu, QPoint* pointer)
    {
        ASSERT_TRUE(RightClickTrayIcon(pointer)) << "no tray icon to click\n" << Describe();
        const std::optional<xcb_window_t> found = WaitForTrayMenu();
        ASSERT_TRUE(found.has_value()) << "no menu after a right click on the tray icon\n" << Describe();
        *menu = *found;
    }

    // Picks item `row` (0..2) of the tray menu, its three rows top to bottom;
    // opens the menu first unless it is open.
    void PickTrayMenuItem(int row, xcb_window_t menu = 0)
    {
        if (!menu) {
            QPoint pointer;
            ASSERT_NO_FATAL_FAILURE(OpenTrayMenu(&menu, &pointer));
        }
        const QRect r = View().Geometry(menu);
        ASSERT_TRUE(Desktop().Click(QPoint(r.center().x(), r.y() + r.height() * (2 * row + 1) / 6)));
        EXPECT_TRUE(WaitFor([&] { return !View().IsViewable(menu); })) << "the menu stays open";
    }

    static constexpr qint64 kDoubleClickMs = 600;
    QElapsedTimer m_sinceRightClick;
};

TEST_F(ProgramBareTest, HideShowKeyWorksWhileAnotherProgramHasTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    const QRect before = GameRect();
    const PrivateDesktop::Program other = Desktop().StartProgram(
        QStringLiteral("xmessage"), {"-geometry", "+400+300", "another program has the keyboard"});
    ASSERT_TRUE(other);
    xcb_window_t otherWindow = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (xcb_window_t w : View().TopLevels()) {
            if (View().ClassName(w) == QStringLiteral("Xmessage") && View().IsViewable(w))
                otherWindow = w;
        }
        return otherWindow != 0;
    }));
    ASSERT_TRUE(Desktop().Xdo({"windowfocus", "--sync", QString::number(otherWindow)}));
    ASSERT_EQ(View().InputFocus(), otherWindow);

    ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
    ASSERT_NO_FATAL_FAILURE(ExpectHiddenAndRunning("first F10"));
    EXPECT_EQ(View().InputFocus(), otherWindow) << "the other program keeps the keyboard";

    ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
    ExpectShownAgain("second F10", before);
}

TEST_F(ProgramBareTest, HideButtonThenTrayIconBringTheWindowBack)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    HideByButtonThenShowFromTray();
}

TEST_F(ProgramBareTest, TrayMenuOpensLeftOfThePointerAndEachItemWorks)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    // Restored, the window leaves the tray at the top edge uncovered (no
    // window manager keeps the tray above it).
    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::MaxRestore)));
    ASSERT_TRUE(WaitFor([this] { return GameRect().size() == QSize(1000, 700); })) << Describe();
    const std::optional<xcb_window_t> icon = TrayIcon();
    ASSERT_TRUE(icon);
    ASSERT_FALSE(GameRect().intersects(View().Geometry(*icon))) << Describe();
    const QRect restored = GameRect();

    // The menu's left edge is 130 pixels left of the pointer.
    xcb_window_t menu = 0;
    QPoint pointer;
    ASSERT_NO_FATAL_FAILURE(OpenTrayMenu(&menu, &pointer));
    EXPECT_NEAR(View().Geometry(menu).x(), pointer.x() - 130, 2);

    // 隐藏/显示（F10） hides, and chosen again shows.
    ASSERT_NO_FATAL_FAILURE(PickTrayMenuItem(0, menu));
    ASSERT_NO_FATAL_FAILURE(ExpectHiddenAndRunning("隐藏/显示（F10）"));
    ASSERT_NO_FATAL_FAILURE(PickTrayMenuItem(0));
    ExpectShownAgain("隐藏/显示（F10） again", restored);

    // 清除缓存 shades the window while it works, then the shade goes.
    ASSERT_NO_FATAL_FAILURE(FillCache(30000));
    ASSERT_NO_FATAL_FAILURE(PickTrayMenuItem(1));
    EXPECT_TRUE(WaitFor([&] { return ShadeShownOver(restored); })) << "no shade over the window";
    EXPECT_TRUE(WaitFor([&] { return !ShadeShownOver(restored) && StripShown(); }, 60000));
    EXPECT_FALSE(QDir(Client().CacheFolder() + QStringLiteral("/filler")).exists())
        << "the cache was not emptied";
    // A player's client writes no debug line per removed file or hotkey.
    EXPECT_FALSE(Client().Output().contains(QStringLiteral("开始清理")))
        << Client().OutputTail().toStdString();
    EXPECT_FALSE(Client().Output().contains(QStringLiteral("hotkey ")))
        << Client().OutputTail().toStdString();

    // 退出 asks; 否 keeps the client.
    ASSERT_NO_FATAL_FAILURE(PickTrayMenuItem(2));
    const xcb_window_t box = WaitForExitQuestion();
    ASSERT_NE(box, 0u) << "no exit question\n" << Describe();
    ASSERT_NO_FATAL_FAILURE(AnswerQuestion(box, Answer::No));
    EXPECT_TRUE(WaitFor([&] { return !View().IsViewable(box); }));
    EXPECT_TRUE(StaysRunning()) << Client().HowItEnded().toStdString();
    EXPECT_TRUE(GameViewable());
}

TEST_F(ProgramBareTest, MoreButtonIsReleasedWhenItsDropDownCloses)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    const QRect more = TitleButtonRect(TitleButton::More);
    const auto looks = [&] { return View().Grab(more); };
    // The button's normal and hover pictures, as references for "released".
    ASSERT_TRUE(Desktop().MoveTo(PagePoint()));
    QImage normal;
    ASSERT_TRUE(WaitFor([&] {
        const QImage previous = normal;
        normal = looks();
        return Pixels::Difference(previous, normal) == 0;
    }));
    ASSERT_TRUE(Desktop().MoveTo(more.center()));
    QImage hover;
    ASSERT_TRUE(WaitFor([&] {
        hover = looks();
        return Pixels::Difference(hover, normal) > 3;
    })) << "the button does not light up under the pointer";
    const auto released = [&] {
        const QImage now = looks();
        return Pixels::Difference(now, normal) < 2 || Pixels::Difference(now, hover) < 2;
    };

    struct Closer
    {
        const char* what;
        std::function<bool()> close;
    };
    const Closer closers[] = {
        {"a click into the game page", [&] { return Desktop().Click(PagePoint()); }},
        {"Escape", [&] { return Desktop().Key(QStringLiteral("Escape")); }},
    };
    for (const Closer& closer : closers) {
        ASSERT_TRUE(Desktop().Click(more.center()));
        // The drop-down: 82 pixels wide, its left edge 53 left of the button's
        // centre, its top 3 pixels into the button.
        std::optional<xcb_window_t> dropDown;
        ASSERT_TRUE(WaitFor([&] {
            dropDown = FindVisibleWindow([](xcb_window_t w) { return View().Geometry(w).width() == 82; });
            return dropDown.has_value();
        })) << closer.what
            << ": no drop-down\n"
            << Describe();
        const QRect place = View().Geometry(*dropDown);
        EXPECT_EQ(place.topLeft(), QPoint(more.x() + more.width() / 2 - 53, more.y() + more.height() - 3))
            << closer.what;
        QImage pressed;
        EXPECT_TRUE(WaitFor([&] {
            pressed = looks();
            return !released();
        })) << closer.what
            << ": the button does not show pressed";
        EXPECT_GT(Pixels::Brightness(pressed), Pixels::Brightness(normal)) << closer.what;

        ASSERT_TRUE(closer.close());
        EXPECT_TRUE(WaitFor([&] { return !View().IsViewable(*dropDown); })) << closer.what << ": still open";
        EXPECT_TRUE(WaitFor(released)) << closer.what << ": the button stays pressed";
        EXPECT_TRUE(Client().IsRunning());
    }
}

TEST_F(ProgramBareTest, CloseButtonAsksAndOnlyYesLeaves)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::Close)));
    xcb_window_t box = WaitForExitQuestion();
    ASSERT_NE(box, 0u) << "no exit question\n" << Describe();
    // Centred on the game window (no window manager: no frame around either).
    EXPECT_TRUE(WaitFor([&] { return OffCentre(box, GameRect()) <= 2; }, 5000))
        << "question at " << Where(box) << ", game window " << Where(GameWindow());
    ASSERT_NO_FATAL_FAILURE(AnswerQuestion(box, Answer::No));
    EXPECT_TRUE(WaitFor([&] { return !View().IsViewable(box); }));
    ASSERT_TRUE(StaysRunning()) << Client().HowItEnded().toStdString();
    EXPECT_TRUE(GameViewable());

    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::Close)));
    box = WaitForExitQuestion();
    ASSERT_NE(box, 0u) << "no exit question the second time\n" << Describe();
    ASSERT_NO_FATAL_FAILURE(AnswerQuestion(box, Answer::Yes));
    ASSERT_TRUE(Client().WaitForExit(kTimeoutMs)) << "是 did not end the client";
    EXPECT_EQ(Client().ExitCode(), 0) << Client().HowItEnded().toStdString();
}

TEST_F(ProgramBareTest, EnterAnswersTheExitQuestionWithYes)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::Close)));
    const xcb_window_t box = WaitForExitQuestion();
    ASSERT_NE(box, 0u) << "no exit question\n" << Describe();
    // The player answers once the question holds the keyboard.
    ASSERT_TRUE(WaitFor([&] { return View().InputFocus() == box; }))
        << "the question never gets the keyboard\n"
        << Describe();
    ASSERT_TRUE(Desktop().Key(QStringLiteral("Return")));
    ASSERT_TRUE(Client().WaitForExit(kTimeoutMs)) << "Enter did not end the client";
    EXPECT_EQ(Client().ExitCode(), 0) << Client().HowItEnded().toStdString();
}

// The key is grabbed with every lock state, so a lamp left on does not
// swallow it.
TEST_F(ProgramBareTest, HideShowKeyWorksWithLockKeysOn)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    const QRect before = GameRect();
    // Num Lock's modifier bit depends on the keyboard map: learn it.
    const quint16 initial = View().PointerState();
    ASSERT_EQ(initial & XCB_MOD_MASK_LOCK, 0) << "Caps Lock is on before the test";
    ASSERT_TRUE(Desktop().Key(QStringLiteral("Num_Lock")));
    quint16 numLock = 0;
    ASSERT_TRUE(WaitFor([&] {
        numLock = View().PointerState() & ~initial & ~XCB_MOD_MASK_LOCK;
        return numLock != 0;
    })) << "Num Lock sets no modifier";
    ASSERT_TRUE(Desktop().Key(QStringLiteral("Num_Lock")));
    ASSERT_TRUE(WaitFor([&] { return (View().PointerState() & numLock) == 0; }));

    // The X server outlives the test: the locks go back off at the end.
    const auto setLocks = [&](quint16 wanted) {
        for (const auto& [mask, key] : {std::pair<quint16, const char*>{XCB_MOD_MASK_LOCK, "Caps_Lock"},
                                        std::pair<quint16, const char*>{numLock, "Num_Lock"}}) {
            if (bool(View().PointerState() & mask) != bool(wanted & mask))
                Desktop().Key(QLatin1String(key));
        }
        return WaitFor([&] { return (View().PointerState() & (XCB_MOD_MASK_LOCK | numLock)) == wanted; });
    };
    struct Locks
    {
        std::function<bool(quint16)> set;
        ~Locks() { set(0); }
    } restore{setLocks};

    const struct
    {
        const char* what;
        quint16 locks;
    } cases[] = {
        {"Caps Lock", XCB_MOD_MASK_LOCK},
        {"Num Lock", numLock},
        {"Caps Lock and Num Lock", quint16(XCB_MOD_MASK_LOCK | numLock)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(setLocks(c.locks)) << c.what;
        ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
        ASSERT_NO_FATAL_FAILURE(ExpectHiddenAndRunning(c.what));
        ASSERT_TRUE(Desktop().Key(QStringLiteral("F10")));
        ExpectShownAgain(c.what, before);
    }
}
} // namespace
