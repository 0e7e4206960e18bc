#pragma once

#include "engine/SizeUnit.h"

#include <compare>
#include <cstdint>

// Every size comparison of the search goes through these functions, so the
// rounding rules live here and nowhere else:
//  - the exact quotient x = s / 1024^k is compared exactly (no double
//    rounding of s, no scaled double): s is compared with bound * 1024^k,
//    which is an exact power-of-two scaling of the bound;
//  - the whole-unit size w rounds x to the nearest whole number, a half to the
//    even neighbour (4.5 -> 4, 5.5 -> 6), in integer arithmetic;
//  - a NaN bound is unordered: no comparison with it holds.

/// s / 1024^k rounded to the nearest whole number, a half to the even neighbour.
std::uint64_t wholeUnitSize(std::uint64_t bytes, SizeUnit unit);

/// Orders a whole number against a double, exactly (no conversion of either side).
std::partial_ordering compareExact(std::uint64_t value, double bound);

/// Orders the exact quotient bytes / 1024^k against a double, exactly.
std::partial_ordering compareQuotient(std::uint64_t bytes, SizeUnit unit, double bound);

/// Orders the compare value (w for Bytes and KB, x for MB and GB) against a bound.
std::partial_ordering compareCompareValue(std::uint64_t bytes, SizeUnit unit, double bound);
