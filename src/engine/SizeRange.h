#pragma once

#include "engine/SizeTest.h"

#include <cstdint>
#include <optional>

/// The sizes in bytes that a criterion matches: every size from first to last.
struct SizeRange
{
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

/// The largest size a file can have (off_t is signed 64-bit).
inline constexpr std::uint64_t largestFileSize = (std::uint64_t{1} << 63) - 1;

/// The exact range of file sizes that a ready test matches, found by two
/// binary searches over 0 ... largestFileSize with the same compare functions
/// that the search uses; nothing when no size matches. Every criterion matches
/// one interval: its lower end only rises with the size, its upper end only falls.
std::optional<SizeRange> matchingSizes(const SizeTest &test);
