/*
 * Drives the game window's capture entry points with real key presses and clicks: the capture
 * hotkey that GameHotkeys registers from the settings file, the capture row of the more-settings
 * menu, and the RunCapture command. Hotkeys are written to the res folder before the hotkeys or
 * the window read them. The switch variable is set around each window so the capture features are
 * on or off. Each overlay is answered as it appears, so a test never waits on an open capture.
 */
#include "DemoPlatformSuite.h"
#include "TestEnvironment.h"
#include "app/SettingsFile.h"
#include "capture/CShowSreenDlg.h"
#include "game/CGameWnd.h"
#include "game/CMenuMoreSetDlg.h"
#include "game/GameCommands.h"
#include "game/GameHotkeys.h"
#include "game/GameTestSupport.h"
#include "support/DesktopInput.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace DesktopInput;
using GameTestSupport::Button;
using GameTestSupport::Commands;
using GameTestSupport::MoreMenu;

namespace {
constexpr int kWaitMs = 10000;
const QString kSection = QStringLiteral("Setting");
const QString kGamePath = QStringLiteral("/sv/game.php?mode=clientwindow&server=1&token=test");

// An ASSERT in this void helper ends only the helper, not the calling test.
void WriteHotkeys(const QString& capture)
{
    TestEnvironment::MakeResFolder();
    ASSERT_TRUE(WriteSetting(kSection, QStringLiteral("screentoggle"), QStringLiteral("F10")));
    ASSERT_TRUE(WriteSetting(kSection, QStringLiteral("fullscreen"), QStringLiteral("F11")));
    ASSERT_TRUE(WriteSetting(kSection, QStringLiteral("screenshots"), capture));
}

bool Fired(const QSignalSpy& spy, int id)
{
    for (const QList<QVariant>& call : spy)
        if (call.value(0).toInt() == id)
            return true;
    return false;
}

// The overlay is a top-level window of its own, so the scan covers all of them and counts only the
// visible ones.
QList<CShowSreenDlg*> VisibleOverlays()
{
    QList<CShowSreenDlg*> overlays;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* overlay = qobject_cast<CShowSreenDlg*>(w); overlay && overlay->isVisible())
            overlays << overlay;
    }
    return overlays;
}

// Accepts the next overlay that shows; true once one did.
bool AcceptsNextOverlay(const std::function<void()>& open)
{
    bool opened = false;
    auto answer = WhenShown<CShowSreenDlg>([&](CShowSreenDlg* overlay) {
        opened = true;
        overlay->accept();
    });
    open();
    // Waits both for the answer and for every overlay to have closed, so the next step cannot meet
    // the overlay just accepted.
    return QTest::qWaitFor([&] { return opened && VisibleOverlays().isEmpty(); }, kWaitMs);
}
} // namespace

TEST(CaptureEntry, HotkeyFourIsGrabbedOnlyWithTheSwitchOnAndFollowsTheSettings)
{
    WriteHotkeys(QStringLiteral("Ctrl+Shift+A"));
    // Runs once with the switch off and once with it on: the toggle key is registered either way,
    // the capture key only when the switch is on.
    for (const bool on : {false, true}) {
        qputenv("VELQUIN_EXTRAS", on ? "1" : "0");
        GameHotkeys keys;
        keys.RegisterHotkeysFromSettings();
        EXPECT_TRUE(keys.IsRegistered(GameHotkeys::ToggleKey));
        EXPECT_EQ(keys.IsRegistered(GameHotkeys::CaptureKey), on);
        QSignalSpy pressed(&keys, &GameHotkeys::HotkeyPressed);
        ASSERT_TRUE(Key("ctrl+shift+a"));
        if (on) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return Fired(pressed, GameHotkeys::CaptureKey); }, kWaitMs));
        } else {
            // With the switch off there is no signal to wait for, so a fixed pause gives a stray
            // press time to arrive.
            QTest::qWait(300);
            EXPECT_FALSE(Fired(pressed, GameHotkeys::CaptureKey));
        }

        // After the settings window: a changed text is grabbed again, the old key let go.
        if (on) {
            // Follows the settings window's order of snapshot, new settings, then register again;
            // afterwards only the new key may fire, and exactly once.
            keys.TakeHotkeySnapshot();
            WriteHotkeys(QStringLiteral("Ctrl+Shift+B"));
            keys.RegisterHotkeysFromSettings();
            pressed.clear();
            ASSERT_TRUE(Key("ctrl+shift+a"));
            ASSERT_TRUE(Key("ctrl+shift+b"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return Fired(pressed, GameHotkeys::CaptureKey); }, kWaitMs));
            EXPECT_EQ(pressed.size(), 1);
            // Restores the first key so the next iteration reads the settings it expects.
            WriteHotkeys(QStringLiteral("Ctrl+Shift+A"));
        }
    }
    qunsetenv("VELQUIN_EXTRAS");
}

class CaptureFromGameWnd : public DemoPlatformSuite
{
protected:
    void SetUp() override
    {
        // Set before the window is made; the switch-off test likewise rebuilds the window after
        // changing the switch.
        qputenv("VELQUIN_EXTRAS", "1");
        WriteHotkeys(QStringLiteral("Ctrl+Shift+A"));
        m_wnd = std::make_unique<CGameWnd>(s_platform->Url(kGamePath));
        m_wnd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_wnd.get()));
    }

    void TearDown() override
    {
        m_wnd.reset();
        qunsetenv("VELQUIN_EXTRAS");
    }

    std::unique_ptr<CGameWnd> m_wnd;
};

TEST_F(CaptureFromGameWnd, HotkeyOpensOneOverlayAtATime)
{
    // The key again, and the command, while the first overlay runs: nothing new
    // opens, and the command returns at once instead of running an overlay of
    // its own. Any further overlay is counted and closed at once, so that a
    // failure cannot hang the test.
    QPointer<CShowSreenDlg> first;
    bool firstSeen = false;
    int further = 0;
    bool commandReturned = false;
    QDeadlineTimer firstCloses;
    QTimer watch;
    // Polls every 50 ms during the wait. On the first overlay it presses the key again and queues
    // RunCapture. Any other visible overlay is counted and accepted at once.
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        for (CShowSreenDlg* overlay : VisibleOverlays()) {
            if (!firstSeen) {
                firstSeen = true;
                first = overlay;
                // Leaves 500 ms for the repeated key and the command to show a second overlay
                // before the first one is closed.
                firstCloses.setRemainingTime(500);
                Key("ctrl+shift+a");
                // With zero delay the command runs from the event loop after this slot returns,
                // and commandReturned records that it came back.
                QTimer::singleShot(0, m_wnd.get(), [&] {
                    Commands(*m_wnd).RunCapture();
                    commandReturned = true;
                });
            } else if (overlay != first) {
                ++further;
                overlay->accept();
            }
        }
        if (first && first->isVisible() && firstCloses.hasExpired())
            first->accept();
    });
    watch.start(50);
    ASSERT_TRUE(Key("ctrl+shift+a"));
    // Needs all of these: the first overlay was seen, the command returned, the first overlay is
    // closed or deleted, and no overlay is left.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return firstSeen && commandReturned && (!first || !first->isVisible()) &&
                   VisibleOverlays().isEmpty();
        },
        kWaitMs));
    watch.stop();
    EXPECT_EQ(further, 0);

    // Once it has gone, the key opens the next one.
    const auto pressKey = [] { EXPECT_TRUE(Key("ctrl+shift+a")); };
    EXPECT_TRUE(AcceptsNextOverlay(pressKey));
}

TEST_F(CaptureFromGameWnd, CaptureEntryIsTheMenusFourthRowAndOpensTheOverlay)
{
    CMenuMoreSetDlg& menu = MoreMenu(*m_wnd);
    CTouchButton& capture = *Button(menu, "btnCapture");
    EXPECT_TRUE(capture.isVisibleTo(&menu));
    // Below the settings entry, the menu's fourth row.
    EXPECT_EQ(capture.geometry(), QRect(1, 73, 80, 24));
    EXPECT_EQ(Button(menu, "btnSettings")->geometry().bottom() + 1, 73);
    // 97 is the capture row's bottom, 73 + 24, with the zoom rows added below it.
    EXPECT_EQ(menu.MenuHeight(), 97 + CMenuMoreSetDlg::kZoomRowsHeight) << "the zoom's rows below";

    Commands(*m_wnd).OpenMoreMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, kWaitMs));
    EXPECT_EQ(menu.size(), QSize(82, 97 + CMenuMoreSetDlg::kZoomRowsHeight));
    bool opened = false;
    auto answer = WhenShown<CShowSreenDlg>([&](CShowSreenDlg* overlay) {
        opened = true;
        overlay->accept();
    });
    capture.click();
    // Checked straight after click() with no wait, so the overlay was shown and answered within
    // the click itself.
    EXPECT_TRUE(opened);
    EXPECT_FALSE(menu.isVisible());

    // The capture has ended: the next one opens.
    const auto captureAgain = [&] { Commands(*m_wnd).RunCapture(); };
    EXPECT_TRUE(AcceptsNextOverlay(captureAgain));
}

TEST_F(CaptureFromGameWnd, NoEntryWithTheSwitchOff)
{
    // Rebuilt because the fixture made its window with the switch on.
    m_wnd.reset();
    qputenv("VELQUIN_EXTRAS", "0");
    m_wnd = std::make_unique<CGameWnd>(s_platform->Url(kGamePath));
    m_wnd->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_wnd.get()));
    CMenuMoreSetDlg& menu = MoreMenu(*m_wnd);
    EXPECT_FALSE(Button(menu, "btnCapture")->isVisibleTo(&menu));
    // Without the capture row the menu keeps its base height plus the zoom rows.
    EXPECT_EQ(menu.MenuHeight(), CMenuMoreSetDlg::kBaseHeight + CMenuMoreSetDlg::kZoomRowsHeight);
}
