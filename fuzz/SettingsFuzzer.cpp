// The settings file is read at every start and may be anything a person, an
// editor or a failing disk left behind.
#include "app/IniDocument.h"

#include <cstdint>
#include <cstdlib>

namespace {
void Expect(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    IniDocument doc = IniDocument::FromBytes(file);
    doc.Value(QStringLiteral("Setting"), QStringLiteral("soundoff"));
    doc.Value(QStringLiteral("Info"), QStringLiteral("code"));
    // Lines the writer did not touch stay as they were, mark and all.
    if (doc.FileEncoding() != IniDocument::Encoding::Utf16LE)
        Expect(doc.ToBytes() == file);

    doc.SetValue(QStringLiteral("Setting"), QStringLiteral("soundoff"), QStringLiteral("1"));
    doc.SetValue(QStringLiteral("Fuzz"), QStringLiteral("key"), QStringLiteral("值"));
    const IniDocument again = IniDocument::FromBytes(doc.ToBytes());
    Expect(again.FileEncoding() == doc.FileEncoding());
    Expect(again.Value(QStringLiteral("Setting"), QStringLiteral("soundoff")) == QStringLiteral("1"));
    Expect(again.Value(QStringLiteral("Fuzz"), QStringLiteral("key")) == QStringLiteral("值"));
    return 0;
}
