/*
 * Keeps an INI file as a list of lines, each with the exact ending it had, so writing it back
 * changes nothing except the values that were set. A UTF-8 or UTF-16LE mark is remembered, and the
 * text is held as UTF-8 inside; ToBytes restores the original encoding. Lookups find a section by
 * name and then a key inside it up to the next header, both ignoring case. SetValue either edits a
 * line in place or adds the section and key.
 */
#include "app/IniDocument.h"

#include <QStringDecoder>

namespace {
const QByteArray kCrLf("\r\n");
const QByteArray kUtf8Mark("\xEF\xBB\xBF");
const QByteArray kUtf16LeMark("\xFF\xFE");

std::optional<QByteArray> SectionName(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    // A header missing its ']' still names a section: "[Main" gives "Main".
    if (close < 0)
        return t.mid(1).trimmed();
    return t.mid(1, close - 1).trimmed();
}

bool SameName(const QByteArray& stored, const QString& wanted)
{
    return QString::fromUtf8(stored).compare(wanted, Qt::CaseInsensitive) == 0;
}

// Unit by unit: the text after the file's own mark comes back as it was, a
// second mark included.
QString DecodeUtf16Le(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    // A trailing odd byte has no partner and is dropped.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(quint8(bytes[i]) | quint8(bytes[i + 1]) << 8));
    return text;
}

QByteArray EncodeUtf16Le(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return bytes;
}

QByteArray KeyOf(const QByteArray& line)
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QByteArray() : line.left(eq).trimmed();
}
} // namespace

IniDocument IniDocument::FromBytes(const QByteArray& file)
{
    IniDocument doc;
    QByteArray bytes = file;
    if (file.startsWith(kUtf8Mark)) {
        doc.m_encoding = Encoding::Utf8WithMark;
        bytes = file.mid(kUtf8Mark.size());
    } else if (file.startsWith(kUtf16LeMark)) {
        doc.m_encoding = Encoding::Utf16LE;
        bytes = DecodeUtf16Le(file.mid(kUtf16LeMark.size())).toUtf8();
    }
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype i = start;
        // A line ends at \n, \r or \r\n. For example, "a\r\nb" gives "a" with ending "\r\n", then
        // "b" with an empty ending.
        while (i < n && bytes[i] != '\n' && bytes[i] != '\r')
            ++i;
        Line line{bytes.mid(start, i - start), QByteArray()};
        if (i < n) {
            const bool crlf = bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n';
            line.end = bytes.mid(i, crlf ? 2 : 1);
            i += line.end.size();
        }
        doc.m_lines.append(line);
        start = i;
    }
    return doc;
}

QByteArray IniDocument::ToBytes() const
{
    QByteArray out;
    for (const Line& line : m_lines)
        out += line.text + line.end;
    switch (m_encoding) {
    case Encoding::Utf8:
        return out;
    case Encoding::Utf8WithMark:
        return kUtf8Mark + out;
    case Encoding::Utf16LE: {
        // QString::fromUtf8 would drop a mark at the start of the text.
        QStringDecoder fromUtf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return kUtf16LeMark + EncodeUtf16Le(fromUtf8(out));
    }
    }
    return out;
}

qsizetype IniDocument::FindSection(const QString& section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const auto name = SectionName(m_lines[i].text);
        if (name && SameName(*name, section))
            return i;
    }
    return -1;
}

qsizetype IniDocument::FindKey(qsizetype header, const QString& key) const
{
    // The scan stops at the next header, so a key from a later section is never matched here; if a
    // key appears twice, the first one wins.
    for (qsizetype i = header + 1; i < m_lines.size() && !SectionName(m_lines[i].text); ++i) {
        const QByteArray name = KeyOf(m_lines[i].text);
        if (!name.isEmpty() && SameName(name, key))
            return i;
    }
    return -1;
}

qsizetype IniDocument::SectionInsertPoint(qsizetype header) const
{
    qsizetype point = header + 1;
    // The insert point goes after the last non-blank line. With "[A]", "x=1", "", "[B]", the point
    // is just after "x=1", so the blank line still separates the two sections.
    for (qsizetype i = header + 1; i < m_lines.size() && !SectionName(m_lines[i].text); ++i) {
        if (!m_lines[i].text.trimmed().isEmpty())
            point = i + 1;
    }
    return point;
}

std::optional<QString> IniDocument::Value(const QString& section, const QString& key) const
{
    const qsizetype header = FindSection(section);
    if (header < 0)
        return std::nullopt;
    const qsizetype at = FindKey(header, key);
    if (at < 0)
        return std::nullopt;
    const QByteArray& text = m_lines[at].text;
    // Everything after the first '=' is the value, trimmed, so "k = a=b " gives "a=b".
    return QString::fromUtf8(text.mid(text.indexOf('=') + 1).trimmed());
}

void IniDocument::SetValue(const QString& section, const QString& key, const QString& value)
{
    const QByteArray end = LineEnd();
    qsizetype header = FindSection(section);
    if (header < 0) {
        // A last line without an ending would otherwise run straight into the new header.
        if (!m_lines.isEmpty() && m_lines.last().end.isEmpty())
            m_lines.last().end = end;
        m_lines.append(Line{'[' + section.toUtf8() + ']', end});
        header = m_lines.size() - 1;
    }
    const qsizetype at = FindKey(header, key);
    if (at >= 0) {
        // Keep the key as the file spells it; only the value changes.
        m_lines[at].text = KeyOf(m_lines[at].text) + '=' + value.toUtf8();
        return;
    }
    const qsizetype point = SectionInsertPoint(header);
    // point is at least header + 1, so point - 1 always exists; the line before the new key needs
    // its own ending so the key starts on a new line.
    if (m_lines[point - 1].end.isEmpty())
        m_lines[point - 1].end = end;
    m_lines.insert(point, Line{key.toUtf8() + '=' + value.toUtf8(), end});
}

QByteArray IniDocument::LineEnd() const
{
    for (const Line& line : m_lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    // An empty document, or one in which no line has an ending, gets CRLF.
    return kCrLf;
}
