#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>

/// How many folder reads may be in flight at once, found by trying: readers
/// are added (doubled) only when the walk's rate (entries handled per second)
/// rises with them, and one is taken away when the rate holds without it. Waiting reads
/// are no reason: on a disk with one head every read waits, and a second one
/// in flight only adds seeks. Used by the walk's thread only.
class ReadConcurrency final
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int most = 8;

    /// `start` is the first guess (from the kind of mount and its disk).
    explicit ReadConcurrency(int start);
    int limit() const { return m_limit; }
    /// The walk handled `entries` more, and `reads` more reads ended; true when the limit changed.
    bool note(std::size_t entries, std::size_t reads, Clock::time_point now = Clock::now());
    /// Sets the limit without a trial: where reads do not wait for a disk
    /// they are processor time, one reader per processor is best, and the
    /// rate of a walk through folders large and small is too uneven to
    /// tell better. True when the limit changed.
    bool settle(int limit);
    /// Fixes the limit whatever is measured (tests, benchmarks); 0 measures again.
    static void fix(int limit) { s_fixed.store(limit); }
    static int fixed() { return s_fixed.load(); }

private:
    bool endWindow(double rate);

    int m_limit;
    bool m_fixed = false;      ///< by the environment: benchmarks compare fixed numbers of readers
    int m_previous = 1;          ///< the limit before the trial
    int m_trial = 0;            ///< +1 or -1 while a changed limit is on trial
    int m_lastDirection = -1;
    int m_windowsToWait = 1;
    int m_backOff = 2;
    double m_baseRate = 0;      ///< entries per second at the limit in force before the trial
    std::size_t m_entries = 0;
    std::size_t m_reads = 0;
    Clock::time_point m_windowStart;
    static inline std::atomic<int> s_fixed{0};
};
