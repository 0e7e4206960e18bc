/*
 * Turns a bound box's text into something to test or compare. isNumericEntry goes by the locale's
 * conversion and also rejects infinite or NaN results. leadingNumber strips blanks, tabs and line
 * feeds, measures the leading number with numberLength and converts only that prefix. A prefix
 * whose conversion fails becomes 0 when it holds "e-", and otherwise an infinity of its sign.
 */
#include "engine/BoundValue.h"

#include <cmath>
#include <limits>

bool isNumericEntry(const QString &text, const QLocale &locale)
{
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    return ok && std::isfinite(value);
}

namespace {

bool skipped(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

// The text without the characters that the reading ignores.
QString compacted(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!skipped(c))
            out.append(c);
    }
    return out;
}

bool isDigit(const QString &s, qsizetype i)
{
    return i < s.size() && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9');
}

qsizetype skipDigits(const QString &s, qsizetype i)
{
    while (isDigit(s, i))
        ++i;
    return i;
}

bool isSign(const QString &s, qsizetype i)
{
    return i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'));
}

// The length of the leading number of s; 0 when s starts with none.
qsizetype numberLength(const QString &s)
{
    // Scans a sign, integer digits, an optional point with fraction digits, then an exponent; for
    // "-12.5e3x" the scan ends at 7, just before "x".
    qsizetype i = isSign(s, 0) ? 1 : 0;
    const qsizetype mantissaStart = i;
    i = skipDigits(s, i);
    bool digits = i > mantissaStart;
    if (i < s.size() && s.at(i) == QLatin1Char('.')) {
        const qsizetype fraction = i + 1;
        i = skipDigits(s, fraction);
        digits = digits || i > fraction;
    }
    if (!digits)
        return 0;
    if (i < s.size() && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
        const qsizetype exponent = isSign(s, i + 1) ? i + 2 : i + 1;
        // An exponent counts only with a digit after its optional sign, so "2e+x" reads as 2.
        if (isDigit(s, exponent))
            i = skipDigits(s, exponent);
    }
    return i;
}

} // namespace

double leadingNumber(const QString &text)
{
    const QString s = compacted(text);
    const qsizetype length = numberLength(s);
    if (length == 0)
        return 0.0;
    QString number = s.left(length);
    // A point with no fraction digits after it, as in "12." from "12.x", is dropped before the
    // conversion.
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (ok)
        return value;
    // Out of range: an infinity keeps the comparison's direction, a tiny number is 0.
    const bool tiny = number.contains(QLatin1String("e-"), Qt::CaseInsensitive);
    if (tiny)
        return 0.0;
    const double inf = std::numeric_limits<double>::infinity();
    return number.startsWith(QLatin1Char('-')) ? -inf : inf;
}
