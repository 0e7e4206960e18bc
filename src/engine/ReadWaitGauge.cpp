#include "engine/ReadWaitGauge.h"

#include <algorithm>
#include <cmath>
#include <sys/resource.h>

namespace {
// While reading does not wait, one read in this many is timed: timing costs
// two system calls, a few percent of a small folder's read.
constexpr unsigned timedOneIn = 4;
// Each timed read weighs this much against all before it.
constexpr double weightOfNewest = 1.0 / 8;
// A waiting share below this is noise (a page fault, a lock in the kernel).
constexpr double noticeableShare = 0.05;

bool sample(std::int64_t &cpu, long &sleeps)
{
    rusage usage {};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0)
        return false;
    cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * std::int64_t(1000000) + usage.ru_utime.tv_usec
          + usage.ru_stime.tv_usec;
    sleeps = usage.ru_nvcsw;
    return true;
}
} // namespace

void ReadWaitGauge::Probe::begin(const ReadWaitGauge &gauge)
{
    m_timing = (m_reads++ % timedOneIn == 0 || gauge.waiting()) && sample(m_cpu, m_sleeps);
    m_start = std::chrono::steady_clock::now();
}

bool ReadWaitGauge::Probe::end(std::int64_t notWaiting)
{
    if (!m_timing)
        return false;
    const auto now = std::chrono::steady_clock::now();
    std::int64_t cpu = 0;
    long sleeps = 0;
    if (!sample(cpu, sleeps))
        return false;
    m_wall = std::chrono::duration_cast<std::chrono::microseconds>(now - m_start).count();
    // Only a read that went to sleep waited; one that lost its processor to
    // another program did not, and more threads would not help it.
    m_waited = sleeps > m_sleeps ? std::max<std::int64_t>(0, m_wall - (cpu - m_cpu) - notWaiting) : 0;
    return true;
}

ReadWaitGauge::ReadWaitGauge(int processors)
    : m_processors(std::max(1, processors)), m_wanted(std::min(maxHelpers, m_processors - 1))
{
    const int fixed = s_fixed.load();
    if (fixed >= 0)
        m_wanted.store(std::min(fixed, maxHelpers));
}

void ReadWaitGauge::record(std::int64_t wall, std::int64_t waited)
{
    m_measured.store(true, std::memory_order_relaxed);
    if (s_fixed.load(std::memory_order_relaxed) >= 0)
        return;
    m_wall = m_wall * (1 - weightOfNewest) + double(wall);
    m_waited = m_waited * (1 - weightOfNewest) + double(waited);
    const double share = m_wall > 0 ? m_waited / m_wall : 0;
    m_waiting.store(share >= noticeableShare, std::memory_order_relaxed);
    const double threads = share >= noticeableShare ? std::ceil(m_processors / std::max(1 - share, 0.01))
                                                     : double(m_processors);
    m_wanted.store(int(std::min<double>(maxHelpers, threads - 1)), std::memory_order_relaxed);
}
