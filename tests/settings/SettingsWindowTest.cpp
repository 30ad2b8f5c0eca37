/*
 * Drives the real settings dialog, CSetting: a frameless window whose WebFormSetting hosts the
 * page qrc:/settings/index.html. Constructing a CSetting reads the file into g_settingValues. The
 * page emits pageReady once it is loaded and bound, and from then on its elements mirror the
 * values. Clicking a switch toggles its value. Clicking a hotkey field sets g_activeHotkeyField,
 * and keys pressed afterwards are captured into that field. formsave accepts and saves, while
 * formcancel and the close button reject and write nothing.
 */
#include "PrivateSoundServer.h"
#include "TestEnvironment.h"
#include "WebTestHelpers.h"

#include "app/SettingsFile.h"
#include "platform/Paths.h"
#include "settings/CSetting.h"
#include "settings/SettingValues.h"
#include "settings/WebFormSetting.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace WebTest;

namespace {
const QString kSection = QStringLiteral("Setting");

QString Read(const QString& key)
{
    return ReadSetting(kSection, key, QStringLiteral("<missing>"));
}

// Unlike setting values in memory, this writes the file, which each new CSetting reads when it is
// constructed.
void WriteAll(const QStringList& values)
{
    for (int i = 0; i < values.size(); ++i)
        WriteSetting(kSection, SettingKeyName(kSettingKeys[i]), values[i]);
}

class SettingsWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_sound = std::make_unique<PrivateSoundServer>();
        ASSERT_TRUE(s_sound->Start()) << "private sound server did not answer";
    }
    static void TearDownTestSuite() { s_sound.reset(); }

    void SetUp() override
    {
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
        // Autologin starts on and the other switches off, so the first click on each switch has a
        // known result.
        WriteAll({"0", "1", "0", "Ctrl+1", "F10", "F11"});
        g_activeHotkeyField = HotkeyField::None;
    }

    // A shown window whose page has loaded, been bound and shows the values.
    static std::unique_ptr<CSetting> OpenReady()
    {
        // The spy is attached before show(), so a pageReady emitted while the window is showing is
        // not missed.
        auto dlg = std::make_unique<CSetting>();
        QSignalSpy ready(dlg->WebForm(), &WebFormSetting::pageReady);
        dlg->show();
        EXPECT_TRUE(ready.wait(kTimeoutMs));
        return dlg;
    }
    static QWebEngineView* View(const CSetting& dlg) { return dlg.WebForm()->GetWebBrowser(); }
    // Switch elements report "on" or "off" from their classes; other elements report their text.
    static QString Shown(const CSetting& dlg, const QString& id)
    {
        return RunScript(View(dlg)->page(),
                         QStringLiteral("(function (e) { return e.classList.contains('switch')"
                                        " ? (e.classList.contains('on') ? 'on' : 'off') : e.textContent; })"
                                        "(document.getElementById('%1'))")
                             .arg(id))
            .toString();
    }
    // Clicks the element with a real mouse click and waits for its callback to have run.
    static void Click(const CSetting& dlg, const QString& id, const std::function<bool()>& effect)
    {
        ASSERT_TRUE(ClickElement(View(dlg), id)) << id.toStdString();
        ASSERT_TRUE(WaitFor(effect)) << id.toStdString();
    }
    static void PressKey(const CSetting& dlg, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // Keys go to the view's focus proxy, the widget that takes keyboard input for a
        // QWebEngineView.
        QTest::keyClick(View(dlg)->focusProxy(), key, modifiers);
    }

    inline static std::unique_ptr<PrivateSoundServer> s_sound;
};

TEST_F(SettingsWindowTest, WindowShowsThePageWithTheValuesFromTheFile)
{
    // Size, flags, URL and values are already set up before show().
    CSetting dlg;
    EXPECT_EQ(dlg.size(), QSize(429, 421));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg.CloseButton().geometry(), QRect(397, 4, 22, 22));
    EXPECT_EQ(dlg.WebForm()->GetCurrentUrl(), QStringLiteral("qrc:/settings/index.html"));
    EXPECT_EQ(g_settingValues.values, (std::array<QString, 6>{"0", "1", "0", "Ctrl+1", "F10", "F11"}));

    QSignalSpy ready(dlg.WebForm(), &WebFormSetting::pageReady);
    dlg.show();
    // The page is not in sight until it is ready.
    EXPECT_FALSE(dlg.WebForm()->IsPageInSight());
    ASSERT_TRUE(ready.wait(kTimeoutMs));
    EXPECT_EQ(View(dlg)->geometry(), QRect(5, 30, 418, 384));
    // The global script window points at this dialog's page.
    EXPECT_EQ(g_pSettingScriptWindow, View(dlg)->page());

    // Autostart "0" shows as off and autologin "1" as on. Hotkey fields show their text.
    const QStringList shown{"off", "on", "off", "Ctrl+1", "F10", "F11"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Shown(dlg, SettingKeyName(kSettingKeys[i])), shown[i]);
    // The page fits its place without scroll bars.
    EXPECT_EQ(RunScript(View(dlg)->page(), QStringLiteral("[document.documentElement.scrollWidth,"
                                                          " document.documentElement.scrollHeight]"))
                  .toList(),
              (QVariantList{418, 384}));
    // The rounded corners of the background are see-through.
    EXPECT_FALSE(dlg.mask().contains(QPoint(0, 0)));
    // The centre of the window is inside the mask while the corner is not.
    EXPECT_TRUE(dlg.mask().contains(QPoint(214, 200)));
}

TEST_F(SettingsWindowTest, ACapturedHotkeyIsShownAndSaved)
{
    auto dlg = OpenReady();
    // No field chosen yet: keys change nothing.
    PressKey(*dlg, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(g_settingValues[SettingKey::Screentoggle], QStringLiteral("F10"));

    Click(*dlg, QStringLiteral("screentoggle"),
          [] { return g_activeHotkeyField == HotkeyField::Screentoggle; });
    PressKey(*dlg, Qt::Key_F9, Qt::ControlModifier);
    // The value is stored in memory at once, but the page's text updates asynchronously, hence the
    // wait below.
    EXPECT_EQ(g_settingValues[SettingKey::Screentoggle], QStringLiteral("Ctrl+F9"));
    ASSERT_TRUE(WaitFor([&] { return Shown(*dlg, QStringLiteral("screentoggle")) == u"Ctrl+F9"; }));
    // Keys that make no hotkey leave the field as it is.
    PressKey(*dlg, Qt::Key_Left, Qt::ControlModifier);
    // Per the capture rules, Ctrl+Left is not consumed, and Q alone is consumed without text.
    PressKey(*dlg, Qt::Key_Q);
    EXPECT_EQ(g_settingValues[SettingKey::Screentoggle], QStringLiteral("Ctrl+F9"));

    // Changed meanwhile by another client (or a person): not changed here, so it stays.
    WriteSetting(kSection, QStringLiteral("autologin"), QStringLiteral("hand-edited"));
    Click(*dlg, QStringLiteral("formsave"), [&] { return dlg->result() == QDialog::Accepted; });
    EXPECT_FALSE(dlg->isVisible());
    // Autologin was never changed in this window, so the hand edit survives; screentoggle carries
    // the captured text.
    const QStringList expected{"0", "hand-edited", "0", "Ctrl+1", "Ctrl+F9", "F11"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Read(SettingKeyName(kSettingKeys[i])), expected[i]);
}

// Where the desktop binds the keys, the window shows what it bound beside the
// player's texts, given before or after the page is ready, and the player's
// texts are what is saved.
TEST_F(SettingsWindowTest, TheKeysTheDesktopBoundAreShownBesideThePlayersTexts)
{
    // Reads the text of the "<key>-bound" element that sits beside each hotkey field.
    const auto bound = [](const CSetting& dlg, const char* key) {
        return RunScript(
                   View(dlg)->page(),
                   QStringLiteral("document.getElementById('%1-bound').textContent").arg(QLatin1String(key)))
            .toString();
    };
    auto dlg = std::make_unique<CSetting>();
    // Given before show(), the bound keys must still appear once the page is ready.
    dlg->WebForm()->ShowBoundTriggers({{QStringLiteral("screentoggle"), QStringLiteral("Ctrl+Alt+F10")}});
    QSignalSpy ready(dlg->WebForm(), &WebFormSetting::pageReady);
    dlg->show();
    ASSERT_TRUE(ready.wait(kTimeoutMs));
    // The bound keys are shown after a fixed label. A field with no bound key shows an empty line,
    // and the player's own text is left as it is.
    EXPECT_EQ(bound(*dlg, "screentoggle"), QStringLiteral("桌面已绑定：Ctrl+Alt+F10"));
    EXPECT_EQ(bound(*dlg, "fullscreen"), QString());
    EXPECT_EQ(Shown(*dlg, QStringLiteral("screentoggle")), QStringLiteral("F10"));

    // The player rebinds them in the desktop's settings while the window is open.
    dlg->WebForm()->ShowBoundTriggers({{QStringLiteral("fullscreen"), QStringLiteral("Shift+F11")}});
    EXPECT_TRUE(WaitFor([&] { return bound(*dlg, "fullscreen") == u"桌面已绑定：Shift+F11"; }));
    EXPECT_EQ(bound(*dlg, "screentoggle"), QString());
    EXPECT_EQ(RunScript(View(*dlg)->page(), QStringLiteral("document.documentElement.scrollHeight")).toInt(),
              384)
        << "the lines fit without scroll bars";

    // The bound keys are only shown: the file keeps the player's F10 and F11.
    Click(*dlg, QStringLiteral("formsave"), [&] { return dlg->result() == QDialog::Accepted; });
    EXPECT_EQ(Read(QStringLiteral("screentoggle")), QStringLiteral("F10"));
    EXPECT_EQ(Read(QStringLiteral("fullscreen")), QStringLiteral("F11"));
}

TEST_F(SettingsWindowTest, SwitchesToggleOnTheirClicksAndSavingAppliesThem)
{
    // "yes" is not exactly "0", so the first click on autologin turns it off.
    WriteSetting(kSection, QStringLiteral("autologin"), QStringLiteral("yes"));
    auto dlg = OpenReady();
    // Three clicks take autostart from 0 to 1, to 0 and back to 1, each waited for in turn.
    Click(*dlg, QStringLiteral("autostart"), [] { return g_settingValues[SettingKey::Autostart] == u"1"; });
    Click(*dlg, QStringLiteral("autostart"), [] { return g_settingValues[SettingKey::Autostart] == u"0"; });
    Click(*dlg, QStringLiteral("autostart"), [] { return g_settingValues[SettingKey::Autostart] == u"1"; });
    Click(*dlg, QStringLiteral("autologin"), [] { return g_settingValues[SettingKey::Autologin] == u"0"; });
    Click(*dlg, QStringLiteral("soundoff"), [] { return g_settingValues[SettingKey::Soundoff] == u"1"; });
    EXPECT_EQ(Shown(*dlg, QStringLiteral("autostart")), QStringLiteral("on"));
    EXPECT_EQ(Shown(*dlg, QStringLiteral("autologin")), QStringLiteral("off"));

    const bool sound = s_sound && s_sound->IsRunning();
    // The sink is unmuted first, so a muted sink after saving shows that the save set it.
    if (sound) {
        ASSERT_TRUE(PrivateSoundServer::MuteDefaultSink(false));
    }
    Click(*dlg, QStringLiteral("formsave"), [&] { return dlg->result() == QDialog::Accepted; });
    EXPECT_EQ(Read(QStringLiteral("autostart")), QStringLiteral("1"));
    EXPECT_EQ(Read(QStringLiteral("autologin")), QStringLiteral("0"));
    EXPECT_EQ(Read(QStringLiteral("soundoff")), QStringLiteral("1"));
    // Autostart ended on, so saving created the entry.
    EXPECT_TRUE(QFileInfo(AutostartEntryPath()).isFile());
    if (sound) {
        EXPECT_EQ(PrivateSoundServer::DefaultSinkMuted(), true);
    }
}

TEST_F(SettingsWindowTest, CancelAndTheCloseButtonWriteNothing)
{
    // The file exactly as SetUp wrote it, to compare against after each way of leaving.
    const QByteArray before = TestEnvironment::ReadFile(SettingsFilePath());
    const std::pair<const char*, std::function<void(CSetting&)>> ways[] = {
        {"formcancel",
         [](CSetting& dlg) { ASSERT_TRUE(ClickElement(View(dlg), QStringLiteral("formcancel"))); }},
        {"close button", [](CSetting& dlg) { dlg.CloseButton().click(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        auto dlg = OpenReady();
        // Autologin is toggled and Ctrl+Shift+5 is captured into fullscreen, changing memory only.
        Click(*dlg, QStringLiteral("autologin"),
              [] { return g_settingValues[SettingKey::Autologin] == u"0"; });
        Click(*dlg, QStringLiteral("fullscreen"),
              [] { return g_activeHotkeyField == HotkeyField::Fullscreen; });
        PressKey(*dlg, Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
        leave(*dlg);
        ASSERT_TRUE(WaitFor([&] { return !dlg->isVisible(); }));
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        EXPECT_EQ(TestEnvironment::ReadFile(SettingsFilePath()), before);
        // The next opening reads the file again.
        CSetting next;
        EXPECT_EQ(g_settingValues[SettingKey::Autologin], QStringLiteral("1"));
        EXPECT_EQ(g_settingValues[SettingKey::Fullscreen], QStringLiteral("F11"));
    }
}

TEST_F(SettingsWindowTest, NoKeyClosesTheWindow)
{
    auto dlg = OpenReady();
    // The dialog must be active for its own key clicks to reach it.
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    // Keys go to both the dialog and the page's input widget, since either could end a dialog.
    for (QWidget* target : {static_cast<QWidget*>(dlg.get()), View(*dlg)->focusProxy()}) {
        QTest::keyClick(target, Qt::Key_Escape);
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_F4, Qt::AltModifier);
    }
    dlg->close(); // what the window manager does on Alt+F4
    // A short wait lets any deferred close take effect before visibility is checked.
    QTest::qWait(200);
    EXPECT_TRUE(dlg->isVisible());
    // The result stays at 0, as it was before any key was pressed.
    EXPECT_EQ(dlg->result(), 0);
}

TEST_F(SettingsWindowTest, TheChosenFieldOutlivesTheWindow)
{
    {
        // Screenshots is chosen and the window closed without saving. g_activeHotkeyField is a
        // global, so the choice survives.
        auto dlg = OpenReady();
        Click(*dlg, QStringLiteral("screenshots"),
              [] { return g_activeHotkeyField == HotkeyField::Screenshots; });
        dlg->CloseButton().click();
    }
    // Reopened: a key pressed before the page has completed is stored only...
    CSetting dlg;
    QSignalSpy ready(dlg.WebForm(), &WebFormSetting::pageReady);
    dlg.show();
    // The key goes to the dialog itself before the page is ready, and it is still captured into
    // the remembered field.
    QTest::keyClick(&dlg, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(g_settingValues[SettingKey::Screenshots], QStringLiteral("Alt+A"));
    // ...and shown with the other values once it has.
    ASSERT_TRUE(ready.count() > 0 || ready.wait(kTimeoutMs));
    EXPECT_EQ(Shown(dlg, QStringLiteral("screenshots")), QStringLiteral("Alt+A"));
    // Later keys arrive through the page and update what it shows.
    PressKey(dlg, Qt::Key_F6);
    ASSERT_TRUE(WaitFor([&] { return Shown(dlg, QStringLiteral("screenshots")) == u"F6"; }));
}
} // namespace
