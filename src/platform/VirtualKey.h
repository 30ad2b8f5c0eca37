/*
 * Named key codes and modifier bits, shared by the hotkey capture and codec, with range tests over
 * the digit, letter and function-key codes.
 */
#pragma once

#include <QtGlobal>

// Virtual-key codes: the codec's currency, kept as the stored hotkey texts and
// the global hotkey registration expect them.
namespace VirtualKey {
constexpr quint32 Backspace = 8;
constexpr quint32 Tab = 9;
constexpr quint32 Enter = 13;
constexpr quint32 Shift = 16;
constexpr quint32 Control = 17;
constexpr quint32 Alt = 18;
constexpr quint32 Escape = 27;
constexpr quint32 Space = 32;
constexpr quint32 PageUp = 33;
constexpr quint32 PageDown = 34;
constexpr quint32 End = 35;
constexpr quint32 Home = 36;
constexpr quint32 Left = 37;
constexpr quint32 Up = 38;
constexpr quint32 Right = 39;
constexpr quint32 Down = 40;
constexpr quint32 Insert = 45;
constexpr quint32 Delete = 46;
// Digit and letter codes equal the ASCII codes of '0'..'9' and 'A'..'Z'; only the ends of each run
// are named, the codes between being contiguous.
constexpr quint32 Digit0 = 48;
constexpr quint32 Digit9 = 57;
constexpr quint32 A = 65;
constexpr quint32 Z = 90;
constexpr quint32 Numpad0 = 96;
constexpr quint32 Multiply = 106;
constexpr quint32 Add = 107;
constexpr quint32 Subtract = 109;
constexpr quint32 Decimal = 110;
constexpr quint32 Divide = 111;
// F1..F12 run contiguously from 112 to 123.
constexpr quint32 F1 = 112;
constexpr quint32 F4 = 115;
constexpr quint32 F10 = 121;
constexpr quint32 F12 = 123;
constexpr quint32 OemSemicolon = 186;
constexpr quint32 OemPlus = 187;
constexpr quint32 OemComma = 188;
constexpr quint32 OemMinus = 189;
constexpr quint32 OemPeriod = 190;
constexpr quint32 OemSlash = 191;
constexpr quint32 OemBackquote = 192;
constexpr quint32 OemBracketLeft = 219;
constexpr quint32 OemBackslash = 220;
constexpr quint32 OemBracketRight = 221;
constexpr quint32 OemQuote = 222;

constexpr bool IsDigit(quint32 code)
{
    // Inclusive bounds: 48..57 for digits, 65..90 for letters, 112..123 for F1..F12; keypad digits
    // (96 up) do not count as digits here.
    return code >= Digit0 && code <= Digit9;
}
constexpr bool IsLetter(quint32 code)
{
    return code >= A && code <= Z;
}
constexpr bool IsFunctionKey(quint32 code)
{
    return code >= F1 && code <= F12;
}
} // namespace VirtualKey

// Modifier bits of a parsed hotkey.
namespace HotkeyModifier {
// Distinct single bits, so a hotkey's modifiers combine with bitwise or; Ctrl+Shift is 6.
constexpr quint32 Alt = 1;
constexpr quint32 Control = 2;
constexpr quint32 Shift = 4;
} // namespace HotkeyModifier
