#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>

/// How many folder reads may be in flight at once where reads wait for a
/// disk, found by trying: a changed number is tried for one stretch of the
/// walk and kept only when the walk's rate (entries handled per second) beat
/// the stretches just before and just after it, run with the number in
/// force; the stretch after is what tells a better number from a part of
/// the tree that is quicker to read. More readers must raise the rate
/// clearly; fewer may keep it. Waiting reads are no reason by themselves: on
/// a disk with one head every read waits, and a second one in flight only
/// adds seeks. Used by the walk's thread only.
class ReadConcurrency final
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int most = 8;

    /// `start`: the first number; `fewerFirst`: the first trial is with fewer
    /// (a disk that says it has one head), else with more.
    ReadConcurrency(int start, bool fewerFirst);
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

private:
    enum class Stage { Base, Trial, Check };

    bool fixed() const { return m_fixed || s_fixed.load(std::memory_order_relaxed) > 0; }
    bool endStretch(double rate);

    int m_limit;
    int m_kept;                  ///< the number in force, while another is on trial
    Stage m_stage = Stage::Base;
    int m_direction;             ///< of the next trial: -1 fewer, +1 more
    const int m_firstDirection;
    int m_stretchesToWait = 1;
    int m_backOff = 2;
    double m_before = 0;         ///< the rate of the stretch before the trial
    double m_trialRate = 0;
    bool m_fixed = false;        ///< by the environment: benchmarks compare fixed numbers of readers
    std::size_t m_entries = 0;
    std::size_t m_reads = 0;
    Clock::time_point m_start;
    static inline std::atomic<int> s_fixed{0};
};
