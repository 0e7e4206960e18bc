/*
 * Converts a value to the text after "key=" and back, quoted and escaped the way QSettings does
 * it. encode escapes control characters, quotes and backslashes. It quotes the whole text when it
 * holds ';', ',' or '=', or starts or ends with a blank, and it doubles a leading '@'. decode
 * undoes each of these, calling unescape for one backslash escape at a time and trimming the
 * blanks around an unquoted value.
 */
#include "settings/IniValue.h"

namespace IniValue {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

QString escapeOf(char16_t c)
{
    switch (c) {
    case '\a': return QStringLiteral("\\a");
    case '\b': return QStringLiteral("\\b");
    case '\f': return QStringLiteral("\\f");
    case '\n': return QStringLiteral("\\n");
    case '\r': return QStringLiteral("\\r");
    case '\t': return QStringLiteral("\\t");
    case '\v': return QStringLiteral("\\v");
    case '"': return QStringLiteral("\\\"");
    case '\\': return QStringLiteral("\\\\");
    case 0: return QStringLiteral("\\0");
    // Control characters with no letter escape become "\x" and hex digits, e.g. 0x1b gives "\x1b";
    // an empty result means the character is written as it stands.
    default: return c < 0x20 ? QStringLiteral("\\x") + QString::number(c, 16) : QString();
    }
}

// 99 exceeds any base used here, so a non-digit, like a digit too large for the base, yields -1
// and ends the digit run.
int digitValue(char c, int base)
{
    const int value = c >= '0' && c <= '9' ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 99;
    return value < base ? value : -1;
}

/// Resolves the escape whose letter is at text[i]; returns where the text goes on.
qsizetype unescape(QByteArrayView text, qsizetype i, QString &value)
{
    static constexpr char simple[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                         {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    if (i >= text.size())
        return i;
    const char letter = text[i++];
    for (const auto &pair : simple)
        if (letter == pair[0]) {
            value += QLatin1Char(pair[1]);
            return i;
        }
    // 'x' starts a hex escape of any number of digits; an octal escape's letter is its first
    // digit, e.g. "\101" reads 1, then 8, then 65, which is 'A'.
    const int base = letter == 'x' ? 16 : letter >= '0' && letter <= '7' ? 8 : 0;
    if (base == 0)
        return i; // an unknown escape stands for nothing
    char16_t code = base == 8 ? char16_t(letter - '0') : 0;
    const qsizetype digitsFrom = i;
    for (int digit = 0; i < text.size() && (digit = digitValue(text[i], base)) >= 0; ++i)
        code = char16_t(code * base + digit);
    // A "\x" with no hex digit after it adds nothing, while an octal escape always has its first
    // digit.
    if (base == 8 || i > digitsFrom)
        value += QChar(code);
    return i;
}

} // namespace

QByteArray encode(const QString &value)
{
    const QString text = value.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + value : value;
    QString out;
    bool quote = false;
    bool escapeHexDigit = false; // "\x1" followed by "2" would read as "\x12"
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        quote = quote || code == ';' || code == ',' || code == '=';
        // After a "\x" or "\0" escape, a hex digit is escaped too, and so is each one after it:
        // 0x01 then '2' gives "\x1\x32".
        if (escapeHexDigit && isHexDigit(code)) {
            out += QStringLiteral("\\x") + QString::number(code, 16);
            continue;
        }
        const QString escape = escapeOf(code);
        escapeHexDigit = !escape.isEmpty() && (code == 0 || escape.startsWith(QLatin1String("\\x")));
        out += escape.isEmpty() ? QString(c) : escape;
    }
    // Quotes keep the blanks at either end, which decode would otherwise trim.
    if (quote || out.startsWith(QLatin1Char(' ')) || out.endsWith(QLatin1Char(' ')))
        out = QLatin1Char('"') + out + QLatin1Char('"');
    return out.toUtf8();
}

QString decode(QByteArrayView text)
{
    QString value;
    qsizetype i = 0;
    qsizetype keepUpTo = 0; // blanks up to here came from escapes and stay
    bool inQuotes = false;
    bool quoted = false;    // a quoted value keeps its blanks
    const auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < text.size()) {
        const char c = text[i];
        if (c == ';' && !inQuotes)
            break;
        if (c == '"') {
            inQuotes = !inQuotes;
            quoted = true;
            ++i;
            if (!inQuotes)
                skipBlanks();
        } else if (c == '\\') {
            i = unescape(text, i + 1, value);
            // Blanks that an escape produced, such as "\t", are kept by the trimming below.
            keepUpTo = value.size();
        } else {
            qsizetype end = i + 1;
            // Inside quotes a ';' also ends this run, but the next pass takes it as plain text,
            // since the comment check needs inQuotes false.
            while (end < text.size() && text[end] != '"' && text[end] != '\\' && text[end] != ';')
                ++end;
            value += QString::fromUtf8(text.sliced(i, end - i));
            i = end;
        }
    }
    while (!quoted && value.size() > keepUpTo && (value.endsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char('\t'))))
        value.chop(1);
    if (value.startsWith(QLatin1String("@@")))
        value.remove(0, 1);
    return value;
}

} // namespace IniValue
