#include "engine/ReadConcurrency.h"

#include <algorithm>
#include <cstdlib>

namespace {
// A rate is measured over at least this long and this many reads: folders
// large and small, even on a disk that answers a hundred reads a second.
constexpr std::chrono::milliseconds stretch{50};
constexpr std::size_t readsPerStretch = 32;
// More readers must raise the rate by this share to stay; fewer may lower
// it by this share and still stay.
constexpr double gainToAdd = 1.20;
constexpr double lossToRemove = 0.95;
constexpr int longestBackOff = 32;
} // namespace

ReadConcurrency::ReadConcurrency(int start, bool fewerFirst)
    : m_limit(std::clamp(s_fixed.load() > 0 ? s_fixed.load() : start, 1, most)), m_kept(m_limit),
      m_direction(fewerFirst ? -1 : 1), m_firstDirection(m_direction)
{
    if (const char *readers = std::getenv("DUNMARROW_READERS"); readers && s_fixed.load() == 0) {
        m_limit = m_kept = std::clamp(std::atoi(readers), 1, most);
        m_fixed = true;
    }
}

bool ReadConcurrency::note(std::size_t entries, std::size_t reads, Clock::time_point now)
{
    if (m_start == Clock::time_point{})
        m_start = now; // the first stretch starts with the first entries
    m_entries += entries;
    m_reads += reads;
    const auto elapsed = now - m_start;
    if (elapsed < stretch || m_reads < readsPerStretch || fixed())
        return false;
    // Reads ended per second: what one head cannot raise, and what many
    // reads in flight on other disks do; less uneven than entries, since a
    // folder of many files is read in pieces.
    const double rate = double(m_reads) / std::chrono::duration<double>(elapsed).count();
    m_entries = m_reads = 0;
    m_start = now;
    return endStretch(rate);
}

bool ReadConcurrency::endStretch(double rate)
{
    const int before = m_limit;
    switch (m_stage) {
    case Stage::Base:
        m_before = rate;
        if (--m_stretchesToWait > 0)
            break;
        if ((m_direction > 0 && m_limit == most) || (m_direction < 0 && m_limit == 1))
            m_direction = -m_direction;
        // Up by doubling (a cold solid-state disk wants many reads in flight), down by halving.
        m_kept = m_limit;
        m_limit = m_direction > 0 ? std::min(most, m_limit * 2) : std::max(1, m_limit / 2);
        m_stage = m_limit == m_kept ? Stage::Base : Stage::Trial;
        break;
    case Stage::Trial:
        m_trialRate = rate;
        std::swap(m_limit, m_kept); // the number in force again, for the stretch after
        m_stage = Stage::Check;
        break;
    case Stage::Check: {
        const double around = (m_before + rate) / 2;
        const bool more = m_kept > m_limit;
        const bool better = more ? m_trialRate > around * gainToAdd : m_trialRate >= around * lossToRemove;
        if (better) {
            m_limit = m_kept;
            m_stretchesToWait = 1;
            m_backOff = 2;
        } else {
            // The other way at once the first time; later ones are put off longer and longer.
            m_stretchesToWait = m_direction == m_firstDirection && m_backOff == 2 ? 1 : m_backOff;
            m_direction = -m_direction;
            m_backOff = std::min(m_backOff * 2, longestBackOff);
        }
        m_kept = m_limit;
        m_before = better ? m_trialRate : rate;
        m_stage = Stage::Base;
        break;
    }
    }
    return m_limit != before;
}

bool ReadConcurrency::settle(int limit)
{
    limit = std::clamp(limit, 1, most);
    if (fixed() || (m_limit == limit && m_stage == Stage::Base))
        return false;
    const bool changed = m_limit != limit;
    m_limit = m_kept = limit;
    m_stage = Stage::Base;
    m_stretchesToWait = 1;
    m_entries = m_reads = 0;
    m_start = {};
    return changed;
}
