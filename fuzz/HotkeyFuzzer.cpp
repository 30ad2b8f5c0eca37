// Hotkey texts come from a settings file that a person may edit by hand.
#include "settings/CHotkeyCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CHotkeyCodec codec;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The same bytes as UTF-8 and as UTF-16, so that unpaired surrogates get in too.
    const QString texts[] = {
        QString::fromUtf8(bytes),
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2),
    };
    for (const QString& text : texts) {
        quint32 modifiers = 0;
        quint32 key = 0;
        codec.ParseHotkey(text, modifiers, key);
        if (modifiers > 7)
            std::abort();
        // A key found is a key the table names, and its name parses back to it.
        if (key != 0) {
            const QString name = codec.GetKeyName(key);
            if (name.isEmpty() || !text.endsWith(name))
                std::abort();
        }
    }
    return 0;
}
