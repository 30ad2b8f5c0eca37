#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// An INI file held as its raw lines, following the Windows private-profile
// rules: section and key names match without regard to case, a value is what
// follows the first "=", a write replaces a key in place or appends it to its
// section (or a new section at the end), ending in the file's own line end. Lines it does not understand are
// kept byte for byte. A file that starts with a byte-order mark is read as Windows editors save it: UTF-8
// with the mark, or UTF-16LE; it is written back the same way.
class IniDocument
{
public:
    enum class Encoding
    {
        Utf8,
        Utf8WithMark,
        Utf16LE
    };

    static IniDocument FromBytes(const QByteArray& bytes);

    std::optional<QString> Value(const QString& section, const QString& key) const;
    void SetValue(const QString& section, const QString& key, const QString& value);
    QByteArray ToBytes() const;
    Encoding FileEncoding() const { return m_encoding; }

private:
    struct Line
    {
        QByteArray text; // without its line end
        QByteArray end;  // "\r\n", "\n", "\r" or "" for the last line
    };

    // The file's own line end (its first one), so that added lines match it;
    // CRLF for a file of one line or none.
    QByteArray LineEnd() const;
    // Index of the section's header line, or -1.
    qsizetype FindSection(const QString& section) const;
    // Index of the key's line in the section starting after `header`, or -1.
    qsizetype FindKey(qsizetype header, const QString& key) const;
    // Index one past the last non-blank line of the section.
    qsizetype SectionInsertPoint(qsizetype header) const;

    QList<Line> m_lines; // UTF-8, whatever the file's encoding
    Encoding m_encoding = Encoding::Utf8;
};
