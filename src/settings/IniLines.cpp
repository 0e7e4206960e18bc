/*
 * Keeps a settings text as parsed lines, so values can be read and set while comments, blanks and
 * all other lines are written back unchanged. Each line records the section it falls under, so
 * lookups need no second pass. A line with no header, entry or comment is marked damaged, and
 * bytes() drops it.
 */
#include "settings/IniLines.h"

IniLines::IniLines(const QByteArray &bytes)
{
    QByteArray section;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        // A final newline adds no empty line: "a=1\nb=2\n" gives two lines.
        if (end < 0)
            end = bytes.size();
        m_lines.append(parse(bytes.mid(start, end - start), section));
        const Kind kind = m_lines.last().kind;
        m_damaged = m_damaged || kind == Kind::BrokenHeader || kind == Kind::Damaged;
        start = end + 1;
    }
}

IniLines::Line IniLines::parse(const QByteArray &text, QByteArray &section)
{
    Line line{text, Kind::Other, section, {}, {}};
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
        return line;
    if (trimmed.startsWith('[')) {
        const qsizetype close = trimmed.indexOf(']');
        // A header that lost its "]" still says which section the next lines are in.
        section = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
        line.section = section;
        line.kind = close < 0 ? Kind::BrokenHeader : Kind::Header;
        return line;
    }
    const qsizetype equals = trimmed.indexOf('=');
    if (equals < 0) {
        line.kind = Kind::Damaged;
        return line;
    }
    line.kind = Kind::Entry;
    // Splits at the first '='; the value keeps its leading spaces, so "  size = 10 " gives key
    // "size" and value " 10".
    line.key = trimmed.left(equals).trimmed();
    line.value = trimmed.mid(equals + 1);
    return line;
}

QHash<QByteArray, QByteArray> IniLines::values(QByteArrayView section) const
{
    QHash<QByteArray, QByteArray> found;
    // A repeated key yields its last value, the same line lineOfKey finds for setValue.
    for (const Line &line : m_lines)
        if (line.kind == Kind::Entry && line.section == section)
            found.insert(line.key, line.value);
    return found;
}

void IniLines::setValue(QByteArrayView section, QByteArrayView key, const QByteArray &text)
{
    Line entry{key.toByteArray() + '=' + text, Kind::Entry, section.toByteArray(), key.toByteArray(), text};
    if (const qsizetype at = lineOfKey(section, key); at >= 0) {
        m_lines[at] = entry;
        return;
    }
    qsizetype end = endOfSection(section);
    if (end < 0) {
        // A blank line goes before the new header unless the last line bytes() will write is
        // already blank; damaged lines are skipped because bytes() drops them.
        if (const qsizetype last = lastKeptLine(); last >= 0 && !m_lines[last].text.trimmed().isEmpty())
            m_lines.append(Line{});
        m_lines.append(Line{'[' + entry.section + ']', Kind::Header, entry.section, {}, {}});
        end = m_lines.size();
    }
    // In an existing section, the entry goes after the section's last header or entry, ahead of
    // any comments that follow.
    m_lines.insert(end, entry);
}

qsizetype IniLines::lastKeptLine() const
{
    qsizetype i = m_lines.size() - 1;
    while (i >= 0 && m_lines[i].kind == Kind::Damaged)
        --i;
    return i;
}

qsizetype IniLines::lineOfKey(QByteArrayView section, QByteArrayView key) const
{
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i)
        if (m_lines[i].kind == Kind::Entry && m_lines[i].section == section && m_lines[i].key == key)
            return i;
    return -1;
}

// Just after the section's last header or entry; comments after it may belong
// to whatever follows. -1 when the file has no such section.
qsizetype IniLines::endOfSection(QByteArrayView section) const
{
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        const Line &line = m_lines[i];
        if (line.section == section && line.kind != Kind::Other && line.kind != Kind::Damaged)
            return i + 1;
    }
    return -1;
}

QByteArray IniLines::bytes() const
{
    QByteArray out;
    for (const Line &line : m_lines) {
        if (line.kind == Kind::Damaged)
            continue;
        // Every line is written with a newline, so a file without a final one gains it, and a
        // broken header gets its "]" back.
        out += line.kind == Kind::BrokenHeader ? '[' + line.section + ']' : line.text;
        out += '\n';
    }
    return out;
}
