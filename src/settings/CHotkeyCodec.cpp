/*
 * Translates between hotkey texts and key codes through one fixed table of 88 name/code pairs,
 * from which the constructor builds a name-to-code and a code-to-name map. Parsing peels off
 * '+'-separated pieces from left to right and looks up whatever follows the last '+'; naming looks
 * up a single code.
 */
#include "settings/CHotkeyCodec.h"

namespace {
// Names and codes are each unique in the table, so the two maps hold inverse entries; codes match
// the VirtualKey constants, e.g. "A" is 65 and "Num0" is 96.
constexpr std::array<HotkeyKeyName, 88> kKeyTable = {{
    {u"Alt", 18},    {u"Ctrl", 17},   {u"Shift", 16},

    {u"Space", 32},  {u"PageUp", 33}, {u"PageDown", 34}, {u"Home", 36},  {u"End", 35},     {u"Insert", 45},
    {u"Delete", 46}, {u"Up", 38},     {u"Down", 40},     {u"Left", 37},  {u"Right", 39},

    {u"F1", 112},    {u"F2", 113},    {u"F3", 114},      {u"F4", 115},   {u"F5", 116},     {u"F6", 117},
    {u"F7", 118},    {u"F8", 119},    {u"F9", 120},      {u"F10", 121},  {u"F11", 122},    {u"F12", 123},

    {u"0", 48},      {u"1", 49},      {u"2", 50},        {u"3", 51},     {u"4", 52},       {u"5", 53},
    {u"6", 54},      {u"7", 55},      {u"8", 56},        {u"9", 57},

    {u"A", 65},      {u"B", 66},      {u"C", 67},        {u"D", 68},     {u"E", 69},       {u"F", 70},
    {u"G", 71},      {u"H", 72},      {u"I", 73},        {u"J", 74},     {u"K", 75},       {u"L", 76},
    {u"M", 77},      {u"N", 78},      {u"O", 79},        {u"P", 80},     {u"Q", 81},       {u"R", 82},
    {u"S", 83},      {u"T", 84},      {u"U", 85},        {u"V", 86},     {u"W", 87},       {u"X", 88},
    {u"Y", 89},      {u"Z", 90},

    {u",", 188},     {u".", 190},     {u"+", 187},       {u"-", 189},    {u";", 186},      {u"/", 191},
    {u"`", 192},     {u"[", 219},     {u"\\", 220},      {u"]", 221},    {u"'", 222},

    {u"Num0", 96},   {u"Num1", 97},   {u"Num2", 98},     {u"Num3", 99},  {u"Num4", 100},   {u"Num5", 101},
    {u"Num6", 102},  {u"Num7", 103},  {u"Num8", 104},    {u"Num9", 105},

    {u"Num+", 107},  {u"Num-", 109},  {u"Num*", 106},    {u"Num/", 111}, {u"NumDel", 110},
}};

constexpr QChar kSeparator = u'+';
} // namespace

CHotkeyCodec::CHotkeyCodec()
{
    for (const HotkeyKeyName& entry : kKeyTable) {
        const QString name = QString::fromUtf16(entry.name);
        m_nameToCode.insert(name, entry.code);
        m_codeToName.insert(entry.code, name);
    }
}

const std::array<HotkeyKeyName, 88>& CHotkeyCodec::KeyTable()
{
    return kKeyTable;
}

void CHotkeyCodec::ParseHotkey(const QString& text, quint32& modifiers, quint32& keyCode) const
{
    modifiers = 0;
    keyCode = 0;
    QString rest = text;
    // Each pass takes the piece before the first remaining '+'; e.g. "Ctrl+Shift+A" yields Ctrl
    // then Shift, modifiers 2|4 = 6, and leaves "A", code 65.
    for (qsizetype p = rest.indexOf(kSeparator); p >= 0; p = rest.indexOf(kSeparator)) {
        const QString token = rest.left(p);
        rest = rest.mid(p + 1);
        if (token == u"Alt")
            modifiers |= HotkeyModifier::Alt;
        else if (token == u"Ctrl")
            modifiers |= HotkeyModifier::Control;
        else if (token == u"Shift")
            modifiers |= HotkeyModifier::Shift;
    }
    // A text without '+' is looked up whole, with no modifiers.
    keyCode = m_nameToCode.value(rest, 0);
}

QString CHotkeyCodec::GetKeyName(quint32 code) const
{
    // Default-constructed, hence empty, when the code is not in the table.
    return m_codeToName.value(code);
}
