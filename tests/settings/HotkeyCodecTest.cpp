#include "settings/CHotkeyCodec.h"

#include <QSet>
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
        quint32 modifiers = 99;
        quint32 key = 99;
        codec.ParseHotkey(c.text, modifiers, key);
        EXPECT_EQ(modifiers, c.modifiers) << c.text.toStdString();
        EXPECT_EQ(key, c.key) << c.text.toStdString();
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

    EXPECT_EQ(codec.GetKeyName(17), "Ctrl");
    EXPECT_EQ(codec.GetKeyName(0), "");
    EXPECT_EQ(codec.GetKeyName(124), "");
    EXPECT_EQ(QString::fromUtf16(table.front().name), "Alt");
    EXPECT_EQ(QString::fromUtf16(table.back().name), "NumDel");
}
} // namespace
