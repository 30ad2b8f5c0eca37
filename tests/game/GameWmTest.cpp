// The game window under a real window manager with a panel (openbox and
// tint2), on an X server of this test's own.
#include "DesktopInput.h"
#include "GameTestSupport.h"
#include "TestEnvironment.h"
#include "app/SettingsFile.h"
#include "game/CGameWnd.h"
#include "game/GameHotkeys.h"
#include "login/FirstRunSetup.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <gtest/gtest.h>

using namespace GameTestSupport;

namespace {
// Output of xprop for a property of the root window, as text; empty when xprop gives nothing.
QString RootProperty(const QString& name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), name});
    xprop.waitForFinished();
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

// The same for a property of one window, given by its X id.
QString WindowProperty(WId window, const QString& name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), name});
    xprop.waitForFinished();
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

// WM_STATE holds Normal or Iconic as the window manager sees the window.
QString WindowState(WId window)
{
    return WindowProperty(window, QStringLiteral("WM_STATE"));
}

bool IsIconic(WId window)
{
    return WindowState(window).contains(QStringLiteral("Iconic"));
}

bool IsNormal(WId window)
{
    return WindowState(window).contains(QStringLiteral("Normal"));
}

// The screen minus the space panels reserve; it differs from the screen's geometry only once tint2
// runs.
QRect WorkArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// openbox and tint2 for the life of the test.
class Desktop
{
public:
    bool Start()
    {
        // The window manager starts first; it sets _NET_SUPPORTING_WM_CHECK on the root window
        // once it manages the screen.
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_wm.waitForStarted() ||
            !QTest::qWaitFor(
                [] { return RootProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK")).contains("window id"); },
                kPageTimeoutMs))
            return false;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The whole screen geometry, taken before the panel starts, is what the work area must
        // come to differ from.
        m_panel.start(QStringLiteral("tint2"), {});
        // False if either program fails to start or the panel reserves no space in time, and
        // SetUpTestSuite then fails the suite.
        return m_panel.waitForStarted() &&
               QTest::qWaitFor([&] { return WorkArea() != screen; }, kPageTimeoutMs);
    }
    ~Desktop()
    {
        // The panel goes before the window manager; each gets 5 s to end on terminate before it is
        // killed.
        for (QProcess* process : {&m_panel, &m_wm}) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished();
        }
    }

private:
    QProcess m_wm;
    QProcess m_panel;
};

class GameWmTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_desktop = new Desktop;
        ASSERT_TRUE(s_desktop->Start());
    }
    static void TearDownTestSuite()
    {
        delete s_desktop;
        s_desktop = nullptr;
    }

    void SetUp() override
    {
        // The hide/show key and the full-screen key are written before the window is created,
        // since the tests below press F10.
        TestEnvironment::MakeResFolder();
        WriteSetting(QStringLiteral("Setting"), QStringLiteral("screentoggle"), QStringLiteral("F10"));
        WriteSetting(QStringLiteral("Setting"), QStringLiteral("fullscreen"), QStringLiteral("F11"));
        m_wnd = std::make_unique<CGameWnd>();
        m_wnd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_wnd.get()));
    }

    CGameWnd& Wnd() { return *m_wnd; }

    // Minimise with the title button, bring it back the way a taskbar does
    // (asking the window manager to activate it): it returns where it was.
    void MinimiseAndComeBack(const char* what)
    {
        const QRect before = Wnd().geometry();
        QTest::mouseClick(Button(Wnd(), "btnMin"), Qt::LeftButton);
        // Only the window manager's own WM_STATE shows that the minimise really took place.
        ASSERT_TRUE(QTest::qWaitFor([&] { return IsIconic(Wnd().winId()); }, kPageTimeoutMs)) << what;
        EXPECT_TRUE(Wnd().Placement().IsMinimized()) << what;

        // Activation through the window manager, as a taskbar does it; --sync waits until the
        // window is active.
        ASSERT_TRUE(DesktopInput::Xdo({"windowactivate", "--sync", QString::number(Wnd().winId())})) << what;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return IsNormal(Wnd().winId()) && !Wnd().isMinimized(); }, kPageTimeoutMs))
            << what;
        // A window brought back must take its old geometry again, maximised or restored.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Wnd().geometry() == before; }, kPageTimeoutMs))
            << what << ": back at " << Wnd().geometry().x() << "," << Wnd().geometry().y() << " "
            << Wnd().geometry().width() << "x" << Wnd().geometry().height();
        EXPECT_FALSE(Wnd().Placement().IsMinimized()) << what;
    }

    inline static Desktop* s_desktop = nullptr;
    std::unique_ptr<CGameWnd> m_wnd;
};

TEST_F(GameWmTest, FillsTheWorkAreaAndMinimiseRoundTripsComeBackInPlace)
{
    // Maximised means the work area below or beside tint2, not the whole screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Wnd().geometry() == WorkArea(); }, kPageTimeoutMs));
    // Frame and geometry are equal only when the window manager adds no frame.
    EXPECT_EQ(Wnd().frameGeometry(), Wnd().geometry()) << "no decorations on the skinned window";

    MinimiseAndComeBack("maximised, first round");
    MinimiseAndComeBack("maximised, second round");

    // Restored, the window takes its normal size and must come back at that size too.
    QTest::mouseClick(Button(Wnd(), "btnRestore"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Wnd().size() == CGameWnd::kNormalSize; }, kPageTimeoutMs));
    MinimiseAndComeBack("restored, first round");
    MinimiseAndComeBack("restored, second round");

    // Minimise, then the hide/show key brings it back in front.
    const QRect before = Wnd().geometry();
    QTest::mouseClick(Button(Wnd(), "btnMin"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsIconic(Wnd().winId()); }, kPageTimeoutMs));
    // F10 goes through the X server, as the player's key would, and must bring the minimised
    // window back to the front.
    ASSERT_TRUE(DesktopInput::Key(QStringLiteral("F10")));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return IsNormal(Wnd().winId()) && Wnd().isActiveWindow(); }, kPageTimeoutMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Wnd().geometry() == before; }, kPageTimeoutMs));
}

TEST_F(GameWmTest, HideAndShowKeyRoundTrips)
{
    // Without the key registered, the presses below could not reach the window.
    ASSERT_TRUE(Hotkeys(Wnd()).IsRegistered(GameHotkeys::ToggleKey));
    const QRect before = Wnd().geometry();
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(Button(Wnd(), "btnHide"), Qt::LeftButton);
        // Hidden means not visible at all, unlike minimised.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Wnd().isVisible(); }, kPageTimeoutMs)) << round;
        ASSERT_TRUE(DesktopInput::Key(QStringLiteral("F10")));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return Wnd().isVisible() && IsNormal(Wnd().winId()); }, kPageTimeoutMs))
            << round;
        EXPECT_TRUE(QTest::qWaitFor([&] { return Wnd().geometry() == before; }, kPageTimeoutMs)) << round;
    }
}

// Desktops find the icon the launcher names, and match the running window to
// the launcher by its window class.
TEST_F(GameWmTest, LauncherNamesTheInstalledIconAndTheWindowClass)
{
    QDir().mkpath(TestEnvironment::Home() + QStringLiteral("/Desktop"));
    SetupDataFolder();
    // The icon installed for each size must equal the program's own picture byte for byte; 256
    // uses the picture without a size suffix.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QFile icon(size == 256 ? QStringLiteral(":/icon/273.png")
                               : QStringLiteral(":/icon/273-%1.png").arg(size));
        ASSERT_TRUE(icon.open(QIODevice::ReadOnly)) << size;
        EXPECT_EQ(TestEnvironment::ReadFile(Paths::IconThemeFolder() +
                                            QStringLiteral("/%1x%1/apps/velt-solvane.png").arg(size)),
                  icon.readAll())
            << size;
    }

    const QString launcher = QString::fromUtf8(TestEnvironment::ReadFile(
        TestEnvironment::Home() + QStringLiteral("/Desktop/VELT《Solvane》.desktop")));
    EXPECT_TRUE(launcher.contains(QStringLiteral("\nIcon=velt-solvane\n"))) << launcher.toStdString();
    const QString wmClass = WindowProperty(Wnd().winId(), QStringLiteral("WM_CLASS"));
    // The text after StartupWMClass= up to the line's end, e.g. "StartupWMClass=Abc\nX" gives
    // "Abc".
    const QString startupClass = launcher.section(QStringLiteral("StartupWMClass="), 1).section(u'\n', 0, 0);
    ASSERT_FALSE(startupClass.isEmpty());
    // xprop prints WM_CLASS as instance then class; the class comes last, so the line must end
    // with it in quotes.
    EXPECT_TRUE(wmClass.endsWith(QStringLiteral(", \"%1\"\n").arg(startupClass))) << wmClass.toStdString();

    // xprop shows '=' only when the property is set.
    EXPECT_TRUE(WindowProperty(Wnd().winId(), QStringLiteral("_NET_WM_ICON")).contains(u'='))
        << "the game window carries its icon";
}

// The exit question is an ordinary dialog: the window manager decorates it.
TEST_F(GameWmTest, ExitQuestionIsADecoratedDialog)
{
    bool decorated = false;
    // Runs when the question box shows: it waits for the window manager to give the box a frame,
    // then answers No so that the close ends.
    auto watch = DesktopInput::WhenShown<QMessageBox>([&decorated](QMessageBox* box) {
        decorated = QTest::qWaitFor(
            [&] {
                QProcess xprop;
                xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(box->winId()),
                                                      QStringLiteral("_NET_FRAME_EXTENTS")});
                xprop.waitForFinished();
                const QString extents = QString::fromUtf8(xprop.readAllStandardOutput());
                // Extents of all zeros mean a frame without borders.
                return extents.contains(QStringLiteral("=")) &&
                       !extents.contains(QStringLiteral("= 0, 0, 0, 0"));
            },
            kPageTimeoutMs);
        box->button(QMessageBox::No)->click();
    });
    QTest::mouseClick(Button(Wnd(), "btnClose"), Qt::LeftButton);
    EXPECT_TRUE(decorated);
    // No keeps the window open.
    EXPECT_TRUE(Wnd().isVisible());
}
} // namespace
