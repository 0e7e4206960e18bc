#include "engine/ReadConcurrency.h"

#include <algorithm>
#include <cstdlib>

namespace {
// A rate is measured over at least this long and this many reads: folders
// large and small, even on a disk that answers 100 reads a second.
constexpr std::chrono::milliseconds window{50};
constexpr std::size_t readsPerWindow = 32;
// A reader more must raise the rate by this share to stay; one fewer may
// lower it by this share and still go.
constexpr double gainToAdd = 1.10;
constexpr double lossToRemove = 0.95;
constexpr int longestBackOff = 32;
} // namespace

ReadConcurrency::ReadConcurrency(int start)
    : m_limit(std::clamp(s_fixed.load() > 0 ? s_fixed.load() : start, 1, most))
{
    // Benchmarks compare fixed numbers of readers.
    if (const char *readers = std::getenv("DUNMARROW_READERS"); readers && s_fixed.load() == 0) {
        m_limit = std::clamp(std::atoi(readers), 1, most);
        m_fixed = true;
    }
}

bool ReadConcurrency::note(std::size_t entries, std::size_t reads, Clock::time_point now)
{
    if (m_windowStart == Clock::time_point{})
        m_windowStart = now; // the first window starts with the first entries
    m_entries += entries;
    m_reads += reads;
    const auto elapsed = now - m_windowStart;
    if (elapsed < window || m_reads < readsPerWindow || m_fixed || s_fixed.load(std::memory_order_relaxed) > 0)
        return false;
    m_reads = 0;
    const double rate = double(m_entries) / std::chrono::duration<double>(elapsed).count();
    m_entries = 0;
    m_windowStart = now;
    return endWindow(rate);
}

bool ReadConcurrency::endWindow(double rate)
{
    const int before = m_limit;
    if (m_trial != 0) {
        const bool better = m_trial > 0 ? rate > m_baseRate * gainToAdd : rate >= m_baseRate * lossToRemove;
        if (better) {
            m_baseRate = rate;
            m_previous = m_limit;
            m_windowsToWait = 1;
            m_backOff = 2;
            m_lastDirection = -m_trial; // the same way once more
        } else {
            m_limit = m_previous;
            m_windowsToWait = m_backOff;
            m_backOff = std::min(m_backOff * 2, longestBackOff);
            m_lastDirection = m_trial; // the other way next
        }
        m_trial = 0;
        return m_limit != before;
    }
    m_baseRate = rate;
    if (--m_windowsToWait > 0)
        return false;
    // On the way that paid last, else by turns.
    int direction = -m_lastDirection;
    if (m_limit + direction < 1 || m_limit + direction > most)
        direction = -direction;
    if (m_limit + direction < 1 || m_limit + direction > most)
        return false;
    // Up by doubling: a cold solid-state disk or a share wants many reads in
    // flight, and each step costs two windows. Down by one.
    m_trial = direction;
    m_previous = m_limit;
    m_limit = direction > 0 ? std::min(most, m_limit * 2) : m_limit - 1;
    return true;
}

bool ReadConcurrency::settle(int limit)
{
    limit = std::clamp(limit, 1, most);
    if (m_fixed || s_fixed.load(std::memory_order_relaxed) > 0 || (m_limit == limit && m_trial == 0))
        return false;
    const bool changed = m_limit != limit;
    m_limit = m_previous = limit;
    m_trial = 0;
    m_windowsToWait = 1;
    m_entries = m_reads = 0;
    m_windowStart = {};
    return changed;
}
