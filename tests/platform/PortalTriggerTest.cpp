// Hotkeys as the global shortcuts portal takes preferred triggers.
#include "platform/PortalTrigger.h"
#include "platform/VirtualKey.h"
#include "settings/CHotkeyCodec.h"

#include <gtest/gtest.h>

// The codec turns each settings text into modifiers and a key. The trigger always writes modifiers
// in CTRL, ALT, SHIFT order, whatever order the text used, so "Shift+Ctrl+A" gives "CTRL+SHIFT+a".
// Letters become lower case and numpad keys get KP_ names.
TEST(PortalTriggerTest, SettingsTextsBecomeShortcutTriggers)
{
    const struct
    {
        const char* setting;
        const char* trigger;
    } cases[] = {
        {"F10", "F10"},        {"Ctrl+Alt+F10", "CTRL+ALT+F10"}, {"Shift+Ctrl+A", "CTRL+SHIFT+a"},
        {"Alt+0", "ALT+0"},    {"Ctrl+Num7", "CTRL+KP_7"},       {"NumDel", "KP_Decimal"},
        {"PageUp", "Page_Up"}, {"Ctrl+;", "CTRL+semicolon"},     {"Ctrl+'", "CTRL+apostrophe"},
        {"F12", "F12"},
    };
    const CHotkeyCodec codec;
    for (const auto& c : cases) {
        quint32 modifiers = 0;
        quint32 key = 0;
        codec.ParseHotkey(QString::fromUtf8(c.setting), modifiers, key);
        // ASSERT, so a codec that names no key is reported as such and not as a wrong trigger.
        ASSERT_NE(key, 0u) << c.setting << ": the codec names no key";
        EXPECT_EQ(PortalTrigger(modifiers, key), QString::fromUtf8(c.trigger)) << c.setting;
    }
}

TEST(PortalTriggerTest, KeysWithoutANameGiveNoTrigger)
{
    EXPECT_EQ(PortalTrigger(HotkeyModifier::Control, 0), QString());
    // A missing key, or a modifier given as the key, yields an empty string.
    EXPECT_EQ(PortalTrigger(0, VirtualKey::Shift), QString()) << "a modifier alone is no key";
}
