#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

/// How much of the time spent reading folders goes to waiting (for a disk, a
/// network share) rather than to the processor, and so how many threads keep
/// the processors busy: processors / (1 - waiting share), the walk's thread
/// included. Reading from a warm cache never waits, which leaves one thread
/// per processor; on a cold disk most of a read is waiting, and more reads in
/// flight let the disk answer several at once. Recorded from several threads
/// under the caller's lock; read without it.
class ReadWaitGauge final
{
public:
    /// One thread's timing of its reads; only every few reads are timed while reading does not wait.
    class Probe final
    {
    public:
        /// Starts timing a read, when this one is to be timed.
        void begin(const ReadWaitGauge &gauge);
        /// Ends it; true when it was timed, and wall() and waited() say how it
        /// went. `notWaiting` is time the read slept for other threads of this program.
        bool end(std::int64_t notWaiting);
        std::int64_t wall() const { return m_wall; }
        std::int64_t waited() const { return m_waited; }

    private:
        unsigned m_reads = 0;
        bool m_timing = false;
        std::chrono::steady_clock::time_point m_start;
        std::int64_t m_cpu = 0;
        long m_sleeps = 0;
        std::int64_t m_wall = 0;
        std::int64_t m_waited = 0;
    };

    /// Helper threads besides the walk's: never more than this many.
    static constexpr int maxHelpers = 8;

    explicit ReadWaitGauge(int processors);
    /// Adds a timed read (microseconds); the caller holds the lock that guards recording.
    void record(std::int64_t wall, std::int64_t waited);
    /// Helper threads that keep the processors busy, from 0 to maxHelpers.
    int helpersWanted() const { return m_wanted.load(std::memory_order_relaxed); }
    /// The processors this process may run on.
    int processors() const { return m_processors; }
    /// Whether recent reads waited at all: then every read is timed.
    bool waiting() const { return m_waiting.load(std::memory_order_relaxed); }
    /// Whether any read was recorded yet: before, nobody knows whether reads wait.
    bool measured() const { return m_measured.load(std::memory_order_relaxed); }
    /// Fixes the helper count whatever is measured (tests, benchmarks); negative measures again.
    static void fixHelpers(int helpers) { s_fixed.store(helpers); }

private:
    int m_processors;
    double m_wall = 0;    // decaying sums of recent reads
    double m_waited = 0;
    std::atomic<int> m_wanted;
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_measured{false};
    static inline std::atomic<int> s_fixed{-1};
};
