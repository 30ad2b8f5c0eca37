/*
 * Tests the hotkey capture helpers. CaptureHotkey takes a key message with its virtual-key code
 * and Ctrl, Shift and Alt state, and decides whether the message is consumed and which hotkey
 * text, if any, it yields. A second CaptureHotkey overload makes the same decision from a
 * QKeyEvent, which VirtualKeyFromQtKey first maps to a virtual-key code. Texts that capture
 * produces are fed back through CHotkeyCodec::ParseHotkey, so whatever capture stores can be
 * parsed again. Each table-driven test streams the case label into its failure messages.
 */
#include "settings/HotkeyCapture.h"
#include "settings/KeyEventCapture.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {
// One row pairs a raw message with its expected outcome. A nullopt text means no hotkey is
// produced, which is not the same as an empty string.
struct CaptureCase
{
    const char* what;
    KeyMessage kind;
    // Virtual-key code, numbered as in the codec's table: 65 is A, 112 is F1, so 115 is F4.
    quint32 key;
    bool ctrl, shift, alt;
    bool consumed;
    std::optional<QString> text;
};

// Short aliases keep each row of the table on one line.
constexpr auto Down = KeyMessage::KeyDown;
constexpr auto Sys = KeyMessage::SystemKeyDown;
constexpr auto Other = KeyMessage::Other;

TEST(HotkeyCapture, DecidesEachMessage)
{
    // The rows fix these rules. A system-key message keeps only Alt, so Alt+Shift+A and Ctrl+Alt+A
    // both give "Alt+A". Alt+F4 (115) is consumed but gives no text. An arrow (37), a keypad digit
    // (97) or a lone modifier (17, 18) held with a modifier passes through unconsumed. Plain
    // letters, Enter (13) and Escape (27) are consumed without text, while a lone F1 or F11 yields
    // its name. F10 (121) as a system key is not consumed. Other messages never are.
    const CaptureCase cases[] = {
        {"Alt+F4", Sys, 115, false, false, true, true, std::nullopt},
        {"Alt+Q", Sys, 81, false, false, true, true, "Alt+Q"},
        {"Alt+7", Sys, 55, false, false, true, true, "Alt+7"},
        {"Alt+F5", Sys, 116, false, false, true, true, "Alt+F5"},
        {"Alt+Shift+A ignores Shift", Sys, 65, false, true, true, true, "Alt+A"},
        {"Ctrl+Alt+A as system key", Sys, 65, true, false, true, true, "Alt+A"},
        {"Alt+Left", Sys, 37, false, false, true, false, std::nullopt},
        {"Alt alone", Sys, 18, false, false, true, false, std::nullopt},
        {"F10 alone", Sys, 121, false, false, false, false, std::nullopt},
        {"Ctrl+Shift+A", Down, 65, true, true, false, true, "Ctrl+Shift+A"},
        {"Ctrl+Alt+1", Down, 49, true, false, true, true, "Ctrl+Alt+1"},
        {"Ctrl+Shift+Alt+Z", Down, 90, true, true, true, true, "Ctrl+Shift+Alt+Z"},
        {"Shift+0", Down, 48, false, true, false, true, "Shift+0"},
        {"Ctrl+F10", Down, 121, true, false, false, true, "Ctrl+F10"},
        {"Shift+F12", Down, 123, false, true, false, true, "Shift+F12"},
        {"Ctrl+Left", Down, 37, true, false, false, false, std::nullopt},
        {"Ctrl alone", Down, 17, true, false, false, false, std::nullopt},
        {"Ctrl+Num1", Down, 97, true, false, false, false, std::nullopt},
        {"Left", Down, 37, false, false, false, true, std::nullopt},
        {"A alone", Down, 65, false, false, false, true, std::nullopt},
        {"F1 alone", Down, 112, false, false, false, true, "F1"},
        {"F11 alone", Down, 122, false, false, false, true, "F11"},
        {"Enter", Down, 13, false, false, false, true, std::nullopt},
        {"Ctrl+Enter", Down, 13, true, false, false, true, std::nullopt},
        {"Escape", Down, 27, false, false, false, true, std::nullopt},
        {"key release", Other, 65, true, false, false, false, std::nullopt},
    };
    const CHotkeyCodec codec;
    for (const CaptureCase& c : cases) {
        // The same const codec serves every row, so no row can leave state behind for the next
        // one.
        const HotkeyCaptureResult result = CaptureHotkey(codec, c.kind, c.key, c.ctrl, c.shift, c.alt);
        // Both fields are checked, because "consumed without text" and "not consumed" are
        // different outcomes.
        EXPECT_EQ(result.consumed, c.consumed) << c.what;
        EXPECT_EQ(result.text, c.text) << c.what;
    }
}

TEST(HotkeyCapture, CapturedTextsParseBack)
{
    const CHotkeyCodec codec;
    // These are the two ends of the digit range (48–57), the letter range (65–90) and the
    // function-key range (112–123).
    for (quint32 key : {48u, 57u, 65u, 90u, 112u, 123u}) {
        // A KeyDown with all three modifiers set yields "Ctrl+Shift+Alt+<key>", as in the Z row
        // above.
        const auto text = CaptureHotkey(codec, Down, key, true, true, true).text;
        ASSERT_TRUE(text.has_value());
        quint32 modifiers = 0;
        quint32 parsed = 0;
        codec.ParseHotkey(*text, modifiers, parsed);
        // 7 is Alt 1 + Ctrl 2 + Shift 4, the bit values read off the codec's parse cases.
        EXPECT_EQ(modifiers, 7u) << text->toStdString();
        EXPECT_EQ(parsed, key) << text->toStdString();
    }
}

// Qt reports shifted symbols by the character they produce, so Exclam maps to the key it sits on,
// 49 ('1'). The keypad flag picks the keypad codes instead: Asterisk gives 56 alone but 106 with
// it, and Key_5 gives 0x60+5 = 101. F13 and Key_unknown have no code and give 0.
TEST(HotkeyCapture, MapsQtKeys)
{
    struct
    {
        int qtKey;
        bool keypad;
        quint32 code;
    } const cases[] = {
        {Qt::Key_A, false, 65},        {Qt::Key_Z, false, 90},          {Qt::Key_0, false, 48},
        {Qt::Key_9, false, 57},        {Qt::Key_F1, false, 112},        {Qt::Key_F12, false, 123},
        {Qt::Key_F13, false, 0},       {Qt::Key_Left, false, 37},       {Qt::Key_Down, false, 40},
        {Qt::Key_Return, false, 13},   {Qt::Key_Enter, true, 13},       {Qt::Key_Escape, false, 27},
        {Qt::Key_Exclam, false, 49},   {Qt::Key_ParenRight, false, 48}, {Qt::Key_Asterisk, false, 56},
        {Qt::Key_Asterisk, true, 106}, {Qt::Key_5, true, 101},          {Qt::Key_Plus, true, 107},
        {Qt::Key_Plus, false, 187},    {Qt::Key_Backslash, false, 220}, {Qt::Key_Bar, false, 220},
        {Qt::Key_Period, true, 110},   {Qt::Key_Alt, false, 18},        {Qt::Key_unknown, false, 0},
    };
    // The Qt key is printed in hex, the form in which Qt's key enum values are written.
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyFromQtKey(c.qtKey, c.keypad), c.code) << std::hex << c.qtKey;
}

// The event overload must agree with the raw one. Ctrl+Shift+Exclam reads as "Ctrl+Shift+1".
// Shift+F10 is consumed where F10 alone is not. Releases and ShortcutOverride events are never
// consumed.
TEST(HotkeyCapture, ReadsQtKeyEvents)
{
    using Mods = Qt::KeyboardModifiers;
    struct
    {
        const char* what;
        QEvent::Type type;
        int key;
        Mods mods;
        bool consumed;
        std::optional<QString> text;
    } const cases[] = {
        {"Alt+F4", QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier, true, std::nullopt},
        {"Alt+Shift+A", QEvent::KeyPress, Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, true, "Alt+A"},
        {"Ctrl+Shift+1", QEvent::KeyPress, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, true,
         "Ctrl+Shift+1"},
        {"F10 alone", QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier, false, std::nullopt},
        {"Shift+F10", QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier, true, "Shift+F10"},
        {"F5 alone", QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, true, "F5"},
        {"Ctrl+Left", QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier, false, std::nullopt},
        {"Left", QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, true, std::nullopt},
        {"keypad Enter", QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, true, std::nullopt},
        {"release of Ctrl+A", QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier, false, std::nullopt},
        {"shortcut override", QEvent::ShortcutOverride, Qt::Key_A, Qt::ControlModifier, false, std::nullopt},
    };
    const CHotkeyCodec codec;
    for (const auto& c : cases) {
        // Each event is built from only type, key and modifiers, so the keypad state reaches
        // capture only through KeypadModifier.
        const QKeyEvent event(c.type, c.key, c.mods);
        const HotkeyCaptureResult result = CaptureHotkey(codec, event);
        EXPECT_EQ(result.consumed, c.consumed) << c.what;
        EXPECT_EQ(result.text, c.text) << c.what;
    }
}
} // namespace
