#include "engine/SizeText.h"

namespace {

/// Appends the decimal digits of value with a separator between groups of three;
/// zero appends nothing, as the digit-placeholder patterns write no leading zero.
void appendGrouped(QString &out, std::uint64_t value, const QString &separator)
{
    char digits[24];
    int count = 0;
    for (; value != 0; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    for (int i = count - 1; i >= 0; --i) {
        out += QLatin1Char(digits[i]);
        if (i > 0 && i % 3 == 0)
            out += separator;
    }
}

/// "#,###": the quotient rounded to a whole number, a half away from zero.
QString wholePattern(std::uint64_t bytes, const QLocale &locale)
{
    const std::uint64_t rounded = (bytes >> 10) + ((bytes & 1023) >= 512 ? 1 : 0);
    QString text;
    appendGrouped(text, rounded, locale.groupSeparator());
    return text;
}

/// "#,###.##": the exact quotient rounded at the second decimal, a half away from zero.
QString fractionPattern(std::uint64_t bytes, SizeUnit unit, const QLocale &locale)
{
    // Split before scaling so that no step overflows: the remainder is below 2^30.
    const std::uint64_t divisor = unitFactor(unit);
    const std::uint64_t remainderHundredths = ((bytes % divisor) * 100 + divisor / 2) / divisor;
    const std::uint64_t whole = bytes / divisor + remainderHundredths / 100;
    const auto fraction = static_cast<unsigned>(remainderHundredths % 100);
    QString text;
    appendGrouped(text, whole, locale.groupSeparator());
    text += locale.decimalPoint();
    if (fraction != 0) {
        text += QLatin1Char(static_cast<char>('0' + fraction / 10));
        if (fraction % 10 != 0)
            text += QLatin1Char(static_cast<char>('0' + fraction % 10));
    }
    return text;
}

} // namespace

QString sizeText(std::uint64_t bytes, SizeUnit unit, const QLocale &locale)
{
    switch (unit) {
    case SizeUnit::Bytes:
        return QString::number(bytes) + QLatin1String(" Bytes");
    case SizeUnit::KB:
        return wholePattern(bytes, locale) + QLatin1String(" KB");
    case SizeUnit::MB:
        return fractionPattern(bytes, unit, locale) + QLatin1String(" MB");
    case SizeUnit::GB:
        return fractionPattern(bytes, unit, locale) + QLatin1String(" GB");
    }
    return QString();
}
