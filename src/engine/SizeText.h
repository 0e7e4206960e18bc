#pragma once

#include "engine/SizeUnit.h"

#include <QLocale>
#include <cstdint>

/// The size text of a result row: "3221225472 Bytes", "1,500 KB", "2. MB", ". MB".
/// Grouping and decimal characters come from the given locale.
QString sizeText(std::uint64_t bytes, SizeUnit unit, const QLocale &locale = QLocale());
