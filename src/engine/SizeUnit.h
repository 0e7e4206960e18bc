#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

/// The four size units, in the order of every unit box (index 0 to 3).
enum class SizeUnit : std::uint8_t { Bytes = 0, KB = 1, MB = 2, GB = 3 };

/// "Bytes", "KB", "MB", "GB": the items of every unit box.
QStringList sizeUnitTexts();

/// The unit box text of a unit.
QString sizeUnitText(SizeUnit unit);

/// Matches a unit box text exactly (same letters, same case, no trimming);
/// any other text selects no unit.
std::optional<SizeUnit> sizeUnitFromText(const QString &text);

/// 1024 to the power of the unit's index.
std::uint64_t unitFactor(SizeUnit unit);
