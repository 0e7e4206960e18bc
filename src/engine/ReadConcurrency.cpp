#include "engine/ReadConcurrency.h"

#include <algorithm>
#include <cstdlib>

namespace {
// A stretch lasts at least this long and ends at least this many reads.
constexpr std::chrono::milliseconds stretch{50};
constexpr std::size_t readsPerStretch = 16;
// Twice the readers must end this many more reads a second to be chosen;
// more where the disk says it has one head.
constexpr double gainPerDoubling = 1.05;
constexpr double gainPerDoublingOnOneHead = 1.15;
// Each number next to the best is tried again every so many stretches.
constexpr int explorePeriod = 6;

std::size_t levelOf(int limit)
{
    std::size_t level = 0;
    while (level + 1 < 4 && (1 << (level + 1)) <= limit)
        ++level;
    return level;
}
} // namespace

ReadConcurrency::ReadConcurrency(int start, bool oneHead)
    : m_limit(std::clamp(s_fixed.load() > 0 ? s_fixed.load() : start, 1, most)),
      m_gainPerDoubling(oneHead ? gainPerDoublingOnOneHead : gainPerDoubling)
{
    if (const char *readers = std::getenv("DUNMARROW_READERS"); readers && s_fixed.load() == 0) {
        m_limit = std::clamp(std::atoi(readers), 1, most);
        m_fixed = true;
    }
}

bool ReadConcurrency::note(std::size_t, std::size_t reads, Clock::time_point now)
{
    if (fixed())
        return false;
    if (m_start == Clock::time_point{})
        m_start = now; // the first stretch starts with the first reads
    m_reads += reads;
    const auto elapsed = now - m_start;
    if (elapsed < stretch || m_reads < readsPerStretch)
        return false;
    Tally &tally = m_tallies[levelOf(m_limit)];
    tally.seconds += std::chrono::duration<double>(elapsed).count();
    tally.reads += double(m_reads);
    ++tally.stretches;
    ++m_stretches;
    m_reads = 0;
    m_start = now;
    const int before = m_limit;
    m_limit = choose();
    return m_limit != before;
}

int ReadConcurrency::choose()
{
    // The best so far, more readers counting only for what they clearly gain.
    std::size_t best = levelOf(m_limit);
    for (std::size_t level = 0; level < levels.size(); ++level) {
        const Tally &tally = m_tallies[level];
        if (tally.stretches == 0)
            continue;
        double scale = 1;
        for (std::size_t step = std::min(level, best); step < std::max(level, best); ++step)
            scale *= m_gainPerDoubling;
        const bool more = level > best;
        if (more ? tally.rate() > m_tallies[best].rate() * scale : tally.rate() * scale >= m_tallies[best].rate())
            best = level;
    }
    // Its neighbours are tried, first once each, then now and then.
    for (const std::size_t next : {best - 1, best + 1}) {
        if (next >= levels.size())
            continue;
        const Tally &tally = m_tallies[next];
        if (tally.stretches == 0 || m_stretches % explorePeriod == 0)
            if (tally.stretches <= m_tallies[best].stretches / 2 || tally.stretches == 0)
                return levels[next];
    }
    return levels[best];
}

bool ReadConcurrency::settle(int limit)
{
    limit = std::clamp(limit, 1, most);
    if (fixed() || m_limit == limit)
        return false;
    m_limit = limit;
    m_reads = 0;
    m_start = {};
    return true;
}
