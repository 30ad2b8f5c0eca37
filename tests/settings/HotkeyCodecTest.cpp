/*
 * Tests CHotkeyCodec. ParseHotkey splits a "Mod+Mod+Key" text into a modifier mask and a
 * virtual-key code. GetKeyName names a code, and KeyTable is the static name/code table both of
 * them use. The tests pin how well-formed and malformed texts parse, check each of the 88 names
 * against codes written out independently, and check that names and codes map one to one.
 */
#include "settings/CHotkeyCodec.h"

#include <QSet>

#include <algorithm>
#include <gtest/gtest.h>

namespace {
struct ParseCase
{
    QString text;
    quint32 modifiers;
    quint32 key;
};

TEST(HotkeyCodec, ParsesTexts)
{
    // Mask bits read off these rows: Alt 1, Ctrl 2, Shift 4. A repeated modifier counts once
    // ("Ctrl+Ctrl+A" gives 2), and names are case-sensitive. An unknown part or a part with a
    // space in it is dropped, so "Foo+A" and " Ctrl+A" give 0 and 65. The last part is always the
    // key, even "Shift" (16). Because '+' is the separator, "Ctrl++" and "Num+" have no key.
    const ParseCase cases[] = {
        {"Ctrl+Shift+A", 6, 65},
        {"F10", 0, 121},
        {"F11", 0, 122},
        {"Shift+Ctrl+F5", 6, 116},
        {"Ctrl+Ctrl+A", 2, 65},
        {"Alt+Ctrl+Shift+Z", 7, 90},
        {"0", 0, 48},
        {"", 0, 0},
        {"ctrl+a", 0, 0},
        {"Foo+A", 0, 65},
        {"Ctrl+Shift", 2, 16},
        {"Ctrl++", 2, 0},
        {"Num+", 0, 0},
        {"+", 0, 0},
        {"Ctrl+Num-", 2, 109},
        {"F10 ", 0, 0},
        {" Ctrl+A", 0, 65},
        {"++A", 0, 65},
        {"Alt+\\", 1, 220},
        {"NumDel", 0, 110},
        {"a", 0, 0},
    };
    const CHotkeyCodec codec;
    for (const ParseCase& c : cases) {
        // Both outputs are seeded with 99, so the expected zeros show that ParseHotkey writes both
        // outputs even when the text has no key.
        quint32 modifiers = 99;
        quint32 key = 99;
        codec.ParseHotkey(c.text, modifiers, key);
        EXPECT_EQ(modifiers, c.modifiers) << c.text.toStdString();
        EXPECT_EQ(key, c.key) << c.text.toStdString();
    }
}

// Every name against the virtual-key code it stands for, written out here apart
// from the codec's table, so that two swapped rows cannot agree with themselves.
TEST(HotkeyCodec, NamesGiveTheirVirtualKeyCodes)
{
    QList<std::pair<QString, quint32>> expected = {
        {"Alt", 0x12},      {"Ctrl", 0x11}, {"Shift", 0x10},  {"Space", 0x20},  {"PageUp", 0x21},
        {"PageDown", 0x22}, {"End", 0x23},  {"Home", 0x24},   {"Left", 0x25},   {"Up", 0x26},
        {"Right", 0x27},    {"Down", 0x28}, {"Insert", 0x2D}, {"Delete", 0x2E}, {",", 0xBC},
        {".", 0xBE},        {"+", 0xBB},    {"-", 0xBD},      {";", 0xBA},      {"/", 0xBF},
        {"`", 0xC0},        {"[", 0xDB},    {"\\", 0xDC},     {"]", 0xDD},      {"'", 0xDE},
        {"Num+", 0x6B},     {"Num-", 0x6D}, {"Num*", 0x6A},   {"Num/", 0x6F},   {"NumDel", 0x6E},
    };
    // F1 to F12 are 0x70 to 0x7B, that is 112 to 123.
    for (int i = 0; i < 12; ++i)
        expected.append({QStringLiteral("F%1").arg(i + 1), 0x70 + quint32(i)});
    for (int i = 0; i < 10; ++i) {
        // Digits use their ASCII code (48–57), and keypad digits use 0x60+i (96–105).
        expected.append({QString::number(i), quint32('0' + i)});
        expected.append({QStringLiteral("Num%1").arg(i), 0x60 + quint32(i)});
    }
    // Letters use their uppercase ASCII code, 65 to 90.
    for (char c = 'A'; c <= 'Z'; ++c)
        expected.append({QString(QChar(c)), quint32(c)});
    // 30 listed names + 12 function keys + 20 digits + 26 letters = 88.
    ASSERT_EQ(expected.size(), 88);

    const CHotkeyCodec codec;
    for (const auto& [name, code] : expected) {
        // Checks code to name through GetKeyName, then name to code by looking the name up in the
        // table directly.
        EXPECT_EQ(codec.GetKeyName(code), name) << code;
        const auto entry =
            std::find_if(CHotkeyCodec::KeyTable().begin(), CHotkeyCodec::KeyTable().end(),
                         [&name](const HotkeyKeyName& e) { return name == QString::fromUtf16(e.name); });
        ASSERT_NE(entry, CHotkeyCodec::KeyTable().end()) << name.toStdString();
        EXPECT_EQ(entry->code, code) << name.toStdString();
    }
}

TEST(HotkeyCodec, NamesAndCodesAreInverse)
{
    const CHotkeyCodec codec;
    const auto& table = CHotkeyCodec::KeyTable();
    QSet<quint32> codes;
    QSet<QString> names;
    for (const HotkeyKeyName& entry : table) {
        const QString name = QString::fromUtf16(entry.name);
        // The two sets keep only distinct values, so sizes of 88 show that no two entries share a
        // code or a name.
        codes.insert(entry.code);
        names.insert(name);
        EXPECT_EQ(codec.GetKeyName(entry.code), name);
        // "+" and "Num+" end in the separator, so they can never be parsed back.
        if (name.endsWith(u'+'))
            continue;
        quint32 modifiers = 0;
        quint32 key = 0;
        codec.ParseHotkey(name, modifiers, key);
        EXPECT_EQ(key, entry.code) << name.toStdString();
    }
    EXPECT_EQ(codes.size(), 88);
    EXPECT_EQ(names.size(), 88);

    // 0 and 124, one past F12 at 123, have no entry and name as an empty string.
    EXPECT_EQ(codec.GetKeyName(17), "Ctrl");
    EXPECT_EQ(codec.GetKeyName(0), "");
    EXPECT_EQ(codec.GetKeyName(124), "");
    // These pin the table's order at both ends.
    EXPECT_EQ(QString::fromUtf16(table.front().name), "Alt");
    EXPECT_EQ(QString::fromUtf16(table.back().name), "NumDel");
}
} // namespace
