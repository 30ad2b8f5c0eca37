#pragma once

#include "platform/VirtualKey.h"

#include <QMap>
#include <QString>

#include <array>

struct HotkeyKeyName
{
    const char16_t* name;
    quint32 code;
};

// Hotkey texts such as "Ctrl+Shift+A": modifier names and one key name joined by
// "+". Names are exact and case-sensitive.
class CHotkeyCodec
{
public:
    CHotkeyCodec();

    // Every piece before the last "+" that names a modifier adds its bit, other
    // pieces are skipped; the piece after the last "+" is the key. A text the
    // table cannot name gives keyCode 0.
    void ParseHotkey(const QString& text, quint32& modifiers, quint32& keyCode) const;
    // The table name of `code`, or "" when the table has none.
    QString GetKeyName(quint32 code) const;

    // The key table in insertion order.
    static const std::array<HotkeyKeyName, 88>& KeyTable();

private:
    QMap<QString, quint32> m_nameToCode; // QString orders by plain UTF-16 comparison
    QMap<quint32, QString> m_codeToName;
};
