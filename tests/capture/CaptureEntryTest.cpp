#include "DemoPlatformSuite.h"
#include "TestEnvironment.h"
#include "app/SettingsFile.h"
#include "capture/CShowSreenDlg.h"
#include "game/CGameWnd.h"
#include "game/CMenuMoreSetDlg.h"
#include "game/GameHotkeys.h"
#include "support/DesktopInput.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace DesktopInput;

namespace {
constexpr int kWaitMs = 10000;
const QString kSection = QStringLiteral("Setting");
const QString kGamePath = QStringLiteral("/sv/game.php?mode=clientwindow&server=1&token=test");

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

int VisibleOverlays()
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += qobject_cast<CShowSreenDlg*>(w) && w->isVisible();
    return count;
}
} // namespace

TEST(CaptureEntry, HotkeyFourIsGrabbedOnlyWithTheSwitchOnAndFollowsTheSettings)
{
    WriteHotkeys(QStringLiteral("Ctrl+Shift+A"));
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
            QTest::qWait(300);
            EXPECT_FALSE(Fired(pressed, GameHotkeys::CaptureKey));
        }

        // After the settings window: a changed text is grabbed again, the old key let go.
        if (on) {
            keys.TakeHotkeySnapshot();
            WriteHotkeys(QStringLiteral("Ctrl+Shift+B"));
            keys.RegisterHotkeysFromSettings();
            pressed.clear();
            ASSERT_TRUE(Key("ctrl+shift+a"));
            ASSERT_TRUE(Key("ctrl+shift+b"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return Fired(pressed, GameHotkeys::CaptureKey); }, kWaitMs));
            EXPECT_EQ(pressed.size(), 1);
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
        qputenv("VELQUIN_EXTRAS", "1");
        WriteHotkeys(QStringLiteral("Ctrl+Shift+A"));
        m_wnd = std::make_unique<CGameWnd>([] { return s_platform->Url(kGamePath); });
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
    int seen = -1;
    bool repeatCapturing = false;
    auto answer = WhenShown<CShowSreenDlg>([&](CShowSreenDlg* overlay) {
        // The key again, and the command, while this overlay runs: nothing new opens.
        Key("ctrl+shift+a");
        m_wnd->RunCapture();
        QTest::qWait(500);
        seen = VisibleOverlays();
        repeatCapturing = m_wnd->m_bCapturing;
        overlay->accept();
    });
    ASSERT_TRUE(Key("ctrl+shift+a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen >= 0 && !m_wnd->m_bCapturing; }, kWaitMs));
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(repeatCapturing);
    EXPECT_EQ(VisibleOverlays(), 0);
}

TEST_F(CaptureFromGameWnd, CaptureEntryIsTheMenusLastRowAndOpensTheOverlay)
{
    CMenuMoreSetDlg& menu = *m_wnd->m_pMoreMenu;
    EXPECT_TRUE(menu.m_btnCapture.isVisibleTo(&menu));
    // Below the settings entry, the menu's fourth row.
    EXPECT_EQ(menu.m_btnCapture.geometry(), QRect(1, 73, 80, 24));
    EXPECT_EQ(menu.m_btnSettings.geometry().bottom() + 1, 73);
    EXPECT_EQ(menu.MenuHeight(), 97);

    m_wnd->OpenMoreMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, kWaitMs));
    EXPECT_EQ(menu.size(), QSize(82, 97));
    bool opened = false;
    auto answer = WhenShown<CShowSreenDlg>([&](CShowSreenDlg* overlay) {
        opened = true;
        overlay->accept();
    });
    menu.m_btnCapture.click();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(m_wnd->m_bCapturing);
}

TEST_F(CaptureFromGameWnd, NoEntryWithTheSwitchOff)
{
    m_wnd.reset();
    qputenv("VELQUIN_EXTRAS", "0");
    m_wnd = std::make_unique<CGameWnd>([] { return s_platform->Url(kGamePath); });
    m_wnd->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_wnd.get()));
    CMenuMoreSetDlg& menu = *m_wnd->m_pMoreMenu;
    EXPECT_FALSE(menu.m_btnCapture.isVisibleTo(&menu));
    EXPECT_EQ(menu.MenuHeight(), CMenuMoreSetDlg::kBaseHeight);
}
