/*
 * Turns a virtual key and a modifier mask into the trigger text the global shortcuts portal takes.
 * KeyName maps the key to an XKB keysym name, by range for letters, digits, function keys and
 * keypad digits and through a table for the rest. PortalTrigger gives empty when there is no name,
 * and otherwise puts CTRL, ALT and SHIFT in that fixed order before the key; Control|Shift with F5
 * gives CTRL+SHIFT+F5.
 */
#include "platform/PortalTrigger.h"

#include "platform/VirtualKey.h"

#include <QStringList>

namespace {
QString KeyName(quint32 virtualKey)
{
    using namespace VirtualKey;
    if (IsLetter(virtualKey))
        return QString(QChar(u'a' + (virtualKey - A)));
    if (IsDigit(virtualKey))
        return QString(QChar(char16_t(virtualKey)));
    if (IsFunctionKey(virtualKey))
        return QStringLiteral("F%1").arg(virtualKey - F1 + 1);
    if (virtualKey >= Numpad0 && virtualKey <= Numpad0 + 9)
        return QStringLiteral("KP_%1").arg(virtualKey - Numpad0);
    // The remaining keys are found by a linear scan; OEM keys take the keysym of their unshifted
    // character, so OemPlus is equal.
    static const struct
    {
        quint32 key;
        const char* name;
    } names[] = {
        {Backspace, "BackSpace"},
        {Tab, "Tab"},
        {Enter, "Return"},
        {Escape, "Escape"},
        {Space, "space"},
        {PageUp, "Page_Up"},
        {PageDown, "Page_Down"},
        {End, "End"},
        {Home, "Home"},
        {Left, "Left"},
        {Up, "Up"},
        {Right, "Right"},
        {Down, "Down"},
        {Insert, "Insert"},
        {Delete, "Delete"},
        {Multiply, "KP_Multiply"},
        {Add, "KP_Add"},
        {Subtract, "KP_Subtract"},
        {Decimal, "KP_Decimal"},
        {Divide, "KP_Divide"},
        {OemSemicolon, "semicolon"},
        {OemPlus, "equal"},
        {OemComma, "comma"},
        {OemMinus, "minus"},
        {OemPeriod, "period"},
        {OemSlash, "slash"},
        {OemBackquote, "grave"},
        {OemBracketLeft, "bracketleft"},
        {OemBackslash, "backslash"},
        {OemBracketRight, "bracketright"},
        {OemQuote, "apostrophe"},
    };
    for (const auto& entry : names) {
        if (entry.key == virtualKey)
            return QString::fromLatin1(entry.name);
    }
    // PortalTrigger passes an empty name on as an empty trigger.
    return QString();
}
} // namespace

QString PortalTrigger(quint32 modifiers, quint32 virtualKey)
{
    const QString key = KeyName(virtualKey);
    if (key.isEmpty())
        return QString();
    QStringList parts;
    if (modifiers & HotkeyModifier::Control)
        parts << QStringLiteral("CTRL");
    if (modifiers & HotkeyModifier::Alt)
        parts << QStringLiteral("ALT");
    if (modifiers & HotkeyModifier::Shift)
        parts << QStringLiteral("SHIFT");
    // The key always comes last; with no modifiers the trigger is the key name alone.
    parts << key;
    return parts.join(u'+');
}
