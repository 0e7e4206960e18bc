#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>

/// How many folder reads may be in flight at once where reads wait for a
/// disk, found by trying: the walk runs in stretches, each with 1, 2, 4 or 8
/// readers, and the number kept is the one whose stretches together ended
/// the most reads per second. A number next to the best is tried now and
/// then, so that each number is measured across the same parts of the tree;
/// a single stretch says little, since folders differ. More readers must do
/// clearly better to be chosen. Waiting reads are no reason by themselves: on
/// a disk with one head every read waits, and a second one in flight only
/// adds seeks. Used by the walk's thread only.
class ReadConcurrency final
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int most = 8;

    /// `oneHead`: the disk says it has one head, where a second read in
    /// flight costs seeks that short stretches may not show: more readers
    /// must gain more to be chosen.
    explicit ReadConcurrency(int start, bool oneHead = false);
    int limit() const { return m_limit; }
    /// The walk handled `entries` more, and `reads` more reads ended; true when the limit changed.
    bool note(std::size_t entries, std::size_t reads, Clock::time_point now = Clock::now());
    /// Sets the limit without a trial: where reads do not wait for a disk
    /// they are processor time, and one reader per processor is best. True
    /// when the limit changed.
    bool settle(int limit);
    /// Fixes the limit whatever is measured (tests, benchmarks); 0 measures again.
    static void fix(int limit) { s_fixed.store(limit); }

private:
    struct Tally
    {
        double seconds = 0;
        double reads = 0;
        int stretches = 0;
        double rate() const { return seconds > 0 ? reads / seconds : 0; }
    };
    static constexpr std::array<int, 4> levels{1, 2, 4, 8};

    bool fixed() const { return m_fixed || s_fixed.load(std::memory_order_relaxed) > 0; }
    int choose();

    int m_limit;
    double m_gainPerDoubling;
    bool m_fixed = false; ///< by the environment: benchmarks compare fixed numbers of readers
    std::array<Tally, levels.size()> m_tallies{};
    int m_stretches = 0;
    std::size_t m_reads = 0;
    Clock::time_point m_start;
    static inline std::atomic<int> s_fixed{0};
};
