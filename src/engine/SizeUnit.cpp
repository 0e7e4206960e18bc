/*
 * Maps the four size units to and from the unit box texts by their index in one list, and gives
 * each unit's factor in bytes.
 */
#include "engine/SizeUnit.h"

QStringList sizeUnitTexts()
{
    return {QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")};
}

QString sizeUnitText(SizeUnit unit)
{
    return sizeUnitTexts().at(static_cast<int>(unit));
}

std::optional<SizeUnit> sizeUnitFromText(const QString &text)
{
    const QStringList texts = sizeUnitTexts();
    for (int i = 0; i < texts.size(); ++i) {
        if (texts.at(i) == text)
            return static_cast<SizeUnit>(i);
    }
    return std::nullopt;
}

std::uint64_t unitFactor(SizeUnit unit)
{
    // Ten bits per index gives 1, 1024, 1048576 and 1073741824.
    return std::uint64_t{1} << (10 * static_cast<unsigned>(unit));
}
