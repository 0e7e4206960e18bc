#include "engine/ReadConcurrency.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {
// A stretch lasts at least this long and ends at least this many reads.
constexpr std::chrono::milliseconds stretch{50};
constexpr std::size_t readsPerStretch = 16;
// Where reads seek, twice the readers must end this many times the reads a
// second to be chosen (another read in flight may only add seeks); elsewhere
// half the readers must (a stretch in a slow part of the tree must not send
// the walk to fewer).
constexpr double clearGain = 1.15;
// Each stretch scales by this what the earlier ones with as many readers
// weigh: a part of the tree unlike the rest must not decide for long.
constexpr double keptPerStretch = 0.5;
// Each number next to the best is tried again every so many stretches.
constexpr int explorePeriod = 6;

int levelOf(int limit)
{
    return std::min(int(std::bit_width(unsigned(limit))) - 1, 3);
}
} // namespace

int ReadConcurrency::fixedByEnvironment()
{
    // Unset, empty, zero or no number: measured.
    const char *readers = std::getenv("DUNMARROW_READERS");
    const int fixedTo = readers ? std::atoi(readers) : 0;
    return fixedTo > 0 ? std::min(fixedTo, most) : 0;
}

ReadConcurrency::ReadConcurrency(int start)
    : m_limit(std::clamp(fixed() ? s_fixed.load() : start, 1, most))
{
}

bool ReadConcurrency::note(std::size_t reads, Clock::time_point now)
{
    if (fixed())
        return false;
    if (m_start == Clock::time_point{})
        m_start = now; // the first stretch starts with the first reads
    m_readsNow += reads;
    if (now - m_start < stretch || m_readsNow < readsPerStretch)
        return false;
    const int level = levelOf(m_limit);
    m_seconds[level] = m_seconds[level] * keptPerStretch + std::chrono::duration<double>(now - m_start).count();
    m_reads[level] = m_reads[level] * keptPerStretch + double(std::exchange(m_readsNow, 0));
    m_lastStretch[level] = ++m_stretchCount;
    m_start = now;
    const int before = m_limit;
    m_limit = choose();
    return m_limit != before;
}

int ReadConcurrency::choose() const
{
    // The best rate so far, each doubling of readers scaled by what it must
    // gain, or where reads do not seek, each halving.
    const auto score = [this](int level) {
        const double gain = m_seeks ? clearGain : 1 / clearGain;
        return m_seconds[level] > 0 ? m_reads[level] / m_seconds[level] / std::pow(gain, level) : 0;
    };
    int best = levelOf(m_limit);
    for (int level = 0; level < 4; ++level)
        if (m_lastStretch[level] > 0 && (level < best ? score(level) >= score(best) : score(level) > score(best)))
            best = level;
    // Its neighbours are tried, first once each, then now and then, the one
    // tried least lately first: fewer readers first where reads seek, more
    // elsewhere. Where reads seek, a lone reader (which sweeps up the disk)
    // is tried as well: on a drive that orders its queue, two readers may
    // lose to four, and the climb would never reach one.
    const int first = m_seeks ? best - 1 : best + 1;
    int chosen = best;
    for (const int next : {first, m_seeks ? 0 : -1, 2 * best - first}) {
        if (next < 0 || next >= 4)
            continue;
        if (m_lastStretch[next] == 0)
            return 1 << next;
        if (m_stretchCount % explorePeriod == 0 && (chosen == best || m_lastStretch[next] < m_lastStretch[chosen]))
            chosen = next;
    }
    return 1 << chosen;
}

bool ReadConcurrency::diskSeeks(bool seeks)
{
    if (std::exchange(m_seeks, seeks) == seeks)
        return false;
    m_seconds = {};
    m_reads = {};
    m_lastStretch = {};
    m_readsNow = 0;
    m_start = {};
    return m_trying && settle(trialsStart());
}

bool ReadConcurrency::readsWait(bool wait)
{
    return std::exchange(m_trying, wait) != wait && wait && settle(trialsStart());
}

bool ReadConcurrency::settle(int limit)
{
    limit = std::clamp(limit, 1, most);
    if (fixed() || m_limit == limit)
        return false;
    m_limit = limit;
    m_readsNow = 0;
    m_start = {};
    return true;
}
