// The game window's tray icon in a real tray host (trayer), on an X server of
// this test's own.
#include "game/GameTray.h"
#include "DesktopInput.h"
#include "GameTestSupport.h"
#include "game/CGameWnd.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

using namespace GameTestSupport;

namespace {
class GameTrayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(GameTray::IsTrayAvailable());
        s_host = new QProcess;
        // In the middle of the top edge, so that the menu has room on both sides.
        s_host->start(QStringLiteral("trayer"), {"--edge", "top", "--align", "center", "--widthtype",
                                                 "request", "--height", "32", "--heighttype", "pixel"});
        ASSERT_TRUE(s_host->waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([] { return GameTray::IsTrayAvailable(); }, kPageTimeoutMs));
    }
    static void TearDownTestSuite()
    {
        s_host->kill();
        s_host->waitForFinished();
        delete s_host;
        s_host = nullptr;
    }

    void SetUp() override
    {
        m_wnd = std::make_unique<CGameWnd>();
        m_wnd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_wnd.get()));
        // Docked: inside the host in the middle of the top edge, no longer at
        // the origin where it waits to be taken in.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QRect icon = Icon()->geometry();
                return !icon.isEmpty() && qAbs(icon.center().x() - screen.center().x()) < 100 &&
                       icon.y() < 32;
            },
            kPageTimeoutMs))
            << "the icon is embedded in the tray";
    }

    CGameWnd& Wnd() { return *m_wnd; }
    QSystemTrayIcon* Icon() { return Tray(Wnd()).Icon(); }

    bool ClickIcon(const char* button)
    {
        return DesktopInput::MoveTo(Icon()->geometry().center()) &&
               DesktopInput::Xdo({"click", QString::fromLatin1(button)});
    }

    inline static QProcess* s_host = nullptr;
    std::unique_ptr<CGameWnd> m_wnd;
};

TEST_F(GameTrayTest, LeftClickShowsTheHiddenWindow)
{
    EXPECT_EQ(Icon()->toolTip(), QStringLiteral("Solvane极速登录器"));
    EXPECT_FALSE(Icon()->icon().isNull());

    QTest::mouseClick(Button(Wnd(), "btnHide"), Qt::LeftButton);
    ASSERT_FALSE(Wnd().isVisible()) << "with a tray, hiding hides";
    ASSERT_TRUE(ClickIcon("1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Wnd().isVisible(); }, kPageTimeoutMs));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Wnd()));
}

TEST_F(GameTrayTest, RightClickOpensTheMenuLeftOfThePointer)
{
    QMenu* menu = Tray(Wnd()).Menu();
    // Restored, the window leaves the top edge (and the tray, which no window
    // manager keeps on top here) free.
    Wnd().OnCommand(CGameWnd::RestoreCommand);
    ASSERT_FALSE(Wnd().geometry().intersects(Icon()->geometry()));
    ASSERT_TRUE(ClickIcon("3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, kPageTimeoutMs));
    const QPoint pointer = Icon()->geometry().center();
    EXPECT_EQ(menu->geometry().x(), pointer.x() - 130);

    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{"隐藏/显示（F10）", "清除缓存", "退出"}));

    // The first item hides the window, and chosen again shows it.
    const QRect first = menu->actionGeometry(menu->actions().first());
    ASSERT_TRUE(DesktopInput::MoveTo(menu->mapToGlobal(first.center())));
    ASSERT_TRUE(DesktopInput::Xdo({"click", "1"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Wnd().isVisible() && !menu->isVisible(); }, kPageTimeoutMs));
    menu->actions().first()->trigger();
    EXPECT_TRUE(Wnd().isVisible());
}

TEST_F(GameTrayTest, LeavingRemovesTheIcon)
{
    ProgramEndRecorder end;
    MessageBoxAnswer answer(QMessageBox::Yes);
    Tray(Wnd()).Menu()->actions().last()->trigger();
    EXPECT_EQ(answer.Seen().objectName, QStringLiteral("exitQuestion"));
    EXPECT_EQ(end.Codes(), QList<int>{0});
    EXPECT_FALSE(Tray(Wnd()).IsAdded());
    EXPECT_FALSE(Icon()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Icon()->geometry().isEmpty(); }, kPageTimeoutMs))
        << "the tray host no longer holds it";
}
} // namespace
