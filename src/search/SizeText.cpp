#include "SizeText.h"

// Provisional: replaced by the exact integer rounding of the engine.
QString sizeText(std::uint64_t bytes, SizeUnit unit, const QLocale &locale)
{
    Q_UNUSED(locale);
    return QString::number(bytes / unitFactor(unit)) + QLatin1Char(' ') + sizeUnitText(unit);
}
