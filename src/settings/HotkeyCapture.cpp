/*
 * Decides for one key message whether it is swallowed and what hotkey text, if any, it yields, and
 * converts Qt key values into the virtual-key codes that decision uses. System key-downs only
 * matter with Alt; ordinary key-downs are swallowed unless a modifier is held with a key that has
 * no name here. Texts put the held modifiers in the order Ctrl, Shift, Alt before a digit, letter
 * or function-key name taken from the codec.
 */
#include "settings/HotkeyCapture.h"

#include <QHash>

namespace {
HotkeyCaptureResult Consumed(std::optional<QString> text = std::nullopt)
{
    return {true, std::move(text)};
}

HotkeyCaptureResult PassedOn()
{
    return {false, std::nullopt};
}

// A digit or letter code is its own character.
QString KeyCharacter(quint32 code)
{
    // Code 65 becomes "A" and 49 becomes "1".
    return QString(QChar(char16_t(code)));
}

HotkeyCaptureResult CaptureSystemKey(const CHotkeyCodec& codec, quint32 key, bool alt)
{
    if (!alt)
        return PassedOn();
    if (key == VirtualKey::F4) // Alt+F4 must not close the settings window
        return Consumed();
    const QString altName = codec.GetKeyName(VirtualKey::Alt);
    // Alt with a digit or letter gives e.g. "Alt+7", Alt with F5 gives "Alt+F5"; any other Alt key
    // passes on.
    if (VirtualKey::IsDigit(key) || VirtualKey::IsLetter(key))
        return Consumed(altName + u'+' + KeyCharacter(key));
    if (VirtualKey::IsFunctionKey(key))
        return Consumed(altName + u'+' + codec.GetKeyName(key));
    return PassedOn();
}

HotkeyCaptureResult CaptureKey(const CHotkeyCodec& codec, quint32 key, bool ctrl, bool shift, bool alt)
{
    // Both are swallowed without text, with or without modifiers.
    if (key == VirtualKey::Enter || key == VirtualKey::Escape)
        return Consumed();
    if (!ctrl && !shift && !alt)
        return VirtualKey::IsFunctionKey(key) ? Consumed(codec.GetKeyName(key)) : Consumed();

    QString prefix;
    const std::pair<bool, quint32> held[] = {
        {ctrl, VirtualKey::Control}, {shift, VirtualKey::Shift}, {alt, VirtualKey::Alt}};
    for (const auto& [down, code] : held) {
        if (down)
            prefix += codec.GetKeyName(code) + u'+';
    }
    // Ctrl and Shift with A give "Ctrl+Shift+A"; a modified key that is neither digit, letter nor
    // function key, such as Ctrl+Space, passes on.
    if (VirtualKey::IsDigit(key) || VirtualKey::IsLetter(key))
        return Consumed(prefix + KeyCharacter(key));
    if (VirtualKey::IsFunctionKey(key))
        return Consumed(prefix + codec.GetKeyName(key));
    return PassedOn();
}

// Qt reports shifted characters rather than keys, so each shifted character maps back to the code
// of the key that makes it on a US layout; e.g. '!' gives 49, so Shift+1 reads as "Shift+1".
const QHash<int, quint32>& MainKeys()
{
    using namespace VirtualKey;
    static const QHash<int, quint32> keys = {
        {Qt::Key_Backspace, Backspace},
        {Qt::Key_Tab, Tab},
        {Qt::Key_Backtab, Tab},
        {Qt::Key_Return, Enter},
        {Qt::Key_Enter, Enter},
        {Qt::Key_Shift, Shift},
        {Qt::Key_Control, Control},
        {Qt::Key_Alt, Alt},
        {Qt::Key_Escape, Escape},
        {Qt::Key_Space, Space},
        {Qt::Key_PageUp, PageUp},
        {Qt::Key_PageDown, PageDown},
        {Qt::Key_End, End},
        {Qt::Key_Home, Home},
        {Qt::Key_Left, Left},
        {Qt::Key_Up, Up},
        {Qt::Key_Right, Right},
        {Qt::Key_Down, Down},
        {Qt::Key_Insert, Insert},
        {Qt::Key_Delete, Delete},
        // Shifted digits of a US layout.
        {Qt::Key_ParenRight, Digit0},
        {Qt::Key_Exclam, Digit0 + 1},
        {Qt::Key_At, Digit0 + 2},
        {Qt::Key_NumberSign, Digit0 + 3},
        {Qt::Key_Dollar, Digit0 + 4},
        {Qt::Key_Percent, Digit0 + 5},
        {Qt::Key_AsciiCircum, Digit0 + 6},
        {Qt::Key_Ampersand, Digit0 + 7},
        {Qt::Key_Asterisk, Digit0 + 8},
        {Qt::Key_ParenLeft, Digit0 + 9},
        // Punctuation keys, plain and shifted.
        {Qt::Key_Semicolon, OemSemicolon},
        {Qt::Key_Colon, OemSemicolon},
        {Qt::Key_Equal, OemPlus},
        {Qt::Key_Plus, OemPlus},
        {Qt::Key_Comma, OemComma},
        {Qt::Key_Less, OemComma},
        {Qt::Key_Minus, OemMinus},
        {Qt::Key_Underscore, OemMinus},
        {Qt::Key_Period, OemPeriod},
        {Qt::Key_Greater, OemPeriod},
        {Qt::Key_Slash, OemSlash},
        {Qt::Key_Question, OemSlash},
        {Qt::Key_QuoteLeft, OemBackquote},
        {Qt::Key_AsciiTilde, OemBackquote},
        {Qt::Key_BracketLeft, OemBracketLeft},
        {Qt::Key_BraceLeft, OemBracketLeft},
        {Qt::Key_Backslash, OemBackslash},
        {Qt::Key_Bar, OemBackslash},
        {Qt::Key_BracketRight, OemBracketRight},
        {Qt::Key_BraceRight, OemBracketRight},
        {Qt::Key_Apostrophe, OemQuote},
        {Qt::Key_QuoteDbl, OemQuote},
    };
    return keys;
}

const QHash<int, quint32>& KeypadKeys()
{
    using namespace VirtualKey;
    // Consulted only for keypad keys, before the main table; the keypad comma and period both give
    // Decimal, and keypad Enter gives Enter.
    static const QHash<int, quint32> keys = {
        {Qt::Key_Plus, Add},     {Qt::Key_Minus, Subtract}, {Qt::Key_Asterisk, Multiply},
        {Qt::Key_Slash, Divide}, {Qt::Key_Period, Decimal}, {Qt::Key_Comma, Decimal},
        {Qt::Key_Enter, Enter},  {Qt::Key_Return, Enter},
    };
    return keys;
}
} // namespace

HotkeyCaptureResult CaptureHotkey(const CHotkeyCodec& codec, KeyMessage kind, quint32 virtualKey, bool ctrl,
                                  bool shift, bool alt)
{
    switch (kind) {
    case KeyMessage::SystemKeyDown:
        return CaptureSystemKey(codec, virtualKey, alt);
    case KeyMessage::KeyDown:
        return CaptureKey(codec, virtualKey, ctrl, shift, alt);
    case KeyMessage::Other:
        break;
    }
    // Other messages, and any value outside the enum, pass on.
    return PassedOn();
}

quint32 VirtualKeyFromQtKey(int qtKey, bool keypad)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (keypad ? VirtualKey::Numpad0 : VirtualKey::Digit0) + quint32(qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return VirtualKey::A + quint32(qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return VirtualKey::F1 + quint32(qtKey - Qt::Key_F1);
    if (keypad) {
        if (const auto it = KeypadKeys().constFind(qtKey); it != KeypadKeys().cend())
            return it.value();
    }
    // Keypad keys missing from the keypad table, and all other keys, fall back to the main table;
    // a key in neither gives 0.
    return MainKeys().value(qtKey, 0);
}
