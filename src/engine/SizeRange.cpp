#include "engine/SizeRange.h"

#include "engine/SizeCompare.h"

namespace {

// The two halves of SizeTest::matches: a size matches when it is past the
// lower end and not past the upper end. Each holds from (or up to) one size.
bool reachesLowerEnd(const SizeTest &test, std::uint64_t bytes)
{
    const std::partial_ordering c = compareCompareValue(bytes, test.unit, test.lower);
    switch (test.mode) {
    case SizeMode::Between:
    case SizeMode::EqualTo:
        return c >= 0;
    case SizeMode::GreaterThan:
        return c > 0;
    case SizeMode::LessThan:
        return true;
    case SizeMode::None:
        break;
    }
    return false;
}

bool withinUpperEnd(const SizeTest &test, std::uint64_t bytes)
{
    switch (test.mode) {
    case SizeMode::Between:
        return compareQuotient(bytes, test.unit, test.upper) <= 0;
    case SizeMode::EqualTo:
        return compareCompareValue(bytes, test.unit, test.lower) <= 0;
    case SizeMode::LessThan:
        return compareCompareValue(bytes, test.unit, test.lower) < 0;
    case SizeMode::GreaterThan:
        return true;
    case SizeMode::None:
        break;
    }
    return false;
}

// The smallest size in [0, largestFileSize] for which holds() is true, given
// that it is false below some size and true from there on.
template <typename Holds>
std::optional<std::uint64_t> firstHolding(Holds holds)
{
    if (!holds(largestFileSize))
        return std::nullopt;
    std::uint64_t low = 0, high = largestFileSize; // holds(high) is known
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (holds(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace

std::optional<SizeRange> matchingSizes(const SizeTest &test)
{
    if (test.state != SizeTest::State::Ready)
        return std::nullopt;
    const std::optional<std::uint64_t> first =
        firstHolding([&](std::uint64_t s) { return reachesLowerEnd(test, s); });
    const std::optional<std::uint64_t> pastLast =
        firstHolding([&](std::uint64_t s) { return !withinUpperEnd(test, s); });
    if (!first || (pastLast && *pastLast == 0))
        return std::nullopt;
    const std::uint64_t last = pastLast ? *pastLast - 1 : largestFileSize;
    if (*first > last)
        return std::nullopt;
    return SizeRange{*first, last};
}
