#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>

/// How many folder reads may be in flight at once where reads wait for a
/// disk, found by trying: the walk runs in stretches with 1, 2, 4 or 8
/// readers and keeps the number whose stretches ended the most reads a
/// second, the latest weighing most. Where reads seek, more readers count
/// only for a clear gain; elsewhere fewer do. The neighbours of the best are
/// tried now and then. Waiting reads are no reason by themselves: on a disk
/// with one head every read waits. Used by the walk's thread only.
class ReadConcurrency final
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int most = 8;

    explicit ReadConcurrency(int start);
    int limit() const { return m_limit; }
    /// Whether the trials have begun.
    bool trying() const { return m_trying; }
    /// `reads` more reads ended; true when the limit changed.
    bool note(std::size_t reads, Clock::time_point now = Clock::now());
    /// Whether reads seek: rates measured before a change are of another way
    /// of reading, forgotten, and trials under way begin again. True when
    /// the limit changed.
    bool diskSeeks(bool seeks);
    /// Reads wait for a disk from now on (`wait`): the trials begin, from four
    /// readers where reads seek, else from eight; or no longer: they end, and
    /// the caller settles the limit. True when the limit changed.
    bool readsWait(bool wait);
    /// Sets the limit without a trial; true when it changed.
    bool settle(int limit);
    /// Fixes the limit whatever is measured (tests; benchmarks set
    /// DUNMARROW_READERS to compare fixed numbers); 0 measures again.
    static void fix(int limit) { s_fixed.store(limit); }

private:
    static bool fixed() { return s_fixed.load(std::memory_order_relaxed) > 0; }
    static int fixedByEnvironment();
    int choose() const;
    int trialsStart() const { return m_seeks ? most / 2 : most; }

    int m_limit;
    bool m_seeks = false;
    bool m_trying = false;
    // Per number of readers, 1, 2, 4 and 8: time spent, reads ended, the last stretch run (0: none).
    std::array<double, 4> m_seconds{};
    std::array<double, 4> m_reads{};
    std::array<int, 4> m_lastStretch{};
    int m_stretchCount = 0;
    std::size_t m_readsNow = 0; ///< in the stretch under way, since m_start
    Clock::time_point m_start;
    static inline std::atomic<int> s_fixed{fixedByEnvironment()};
};
