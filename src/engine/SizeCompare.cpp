/*
 * Turns byte counts into the values the size search compares, and orders them against a double
 * bound without rounding either side. compareCompareValue picks the path: MB and GB scale the
 * bound to bytes through compareQuotient, while Bytes and KB round to a whole unit first. Both
 * paths end in compareExact.
 */
#include "engine/SizeCompare.h"

#include <cmath>

namespace {

unsigned unitShift(SizeUnit unit)
{
    return 10 * static_cast<unsigned>(unit);
}

} // namespace

std::uint64_t wholeUnitSize(std::uint64_t bytes, SizeUnit unit)
{
    const unsigned shift = unitShift(unit);
    if (shift == 0)
        return bytes;
    const std::uint64_t quotient = bytes >> shift;
    const std::uint64_t remainder = bytes & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    // For KB (shift 10): 2560 bytes gives quotient 2 and remainder 512, which is exactly half of
    // an even quotient, so it stays 2. 3584 bytes gives quotient 3 and remainder 512, so it rounds
    // up to 4.
    const bool up = remainder > half || (remainder == half && (quotient & 1) != 0);
    return quotient + (up ? 1 : 0);
}

std::partial_ordering compareExact(std::uint64_t value, double bound)
{
    if (std::isnan(bound))
        return std::partial_ordering::unordered;
    if (bound < 0)
        return std::partial_ordering::greater;
    // 0x1p64 is 2^64, which is above every uint64_t, so the cast below cannot overflow.
    if (bound >= 0x1p64)
        return std::partial_ordering::less;
    const double whole = std::floor(bound);
    const auto wholeValue = static_cast<std::uint64_t>(whole);
    if (value != wholeValue)
        return value < wholeValue ? std::partial_ordering::less : std::partial_ordering::greater;
    // When the whole parts are equal, a fractional bound lies above the value: 5 against 5.3 is
    // less.
    return whole == bound ? std::partial_ordering::equivalent : std::partial_ordering::less;
}

std::partial_ordering compareQuotient(std::uint64_t bytes, SizeUnit unit, double bound)
{
    // Scaling by a power of two is exact; an overflow to infinity keeps the order.
    return compareExact(bytes, std::ldexp(bound, static_cast<int>(unitShift(unit))));
}

std::partial_ordering compareCompareValue(std::uint64_t bytes, SizeUnit unit, double bound)
{
    if (unit == SizeUnit::MB || unit == SizeUnit::GB)
        return compareQuotient(bytes, unit, bound);
    return compareExact(wholeUnitSize(bytes, unit), bound);
}
