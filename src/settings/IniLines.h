#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

/// A settings file as its lines. The keys of one section are read and set
/// here; every other line (other sections, comments, blank lines) stays byte
/// for byte, so a program sharing the file loses nothing when we write.
class IniLines final
{
public:
    explicit IniLines(const QByteArray &bytes);

    /// Whether some line cannot be understood: a section header without its
    /// "]", or a line that is neither blank, a comment, a header nor key=value.
    bool damaged() const { return m_damaged; }
    /// The value texts (after "=") of a section's keys; a repeated key's last line wins.
    QHash<QByteArray, QByteArray> values(QByteArrayView section) const;
    /// Sets a key's value text: on the key's last line, else at the end of its
    /// section, else in a new section at the end of the file.
    void setValue(QByteArrayView section, QByteArrayView key, const QByteArray &text);
    /// The file: a header that lost its "]" has it back; the lines that are
    /// neither comment, header nor key=value are left out.
    QByteArray bytes() const;

private:
    enum class Kind { Other, Header, BrokenHeader, Entry, Damaged };
    struct Line
    {
        QByteArray text;
        Kind kind = Kind::Other;
        QByteArray section; ///< the section the line stands in
        QByteArray key;     ///< an entry's key
        QByteArray value;   ///< an entry's value text
    };

    static Line parse(const QByteArray &text, QByteArray &section);
    qsizetype lastKeptLine() const;
    qsizetype lineOfKey(QByteArrayView section, QByteArrayView key) const;
    qsizetype endOfSection(QByteArrayView section) const;

    QList<Line> m_lines;
    bool m_damaged = false;
};
