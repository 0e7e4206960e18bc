/*
 * Helpers for worker threads: lowering a thread's priority, counting usable processors, spinning
 * briefly on a counter, taking a mutex after brief tries, and counting device blocks each thread
 * read.
 */
#include "engine/ReadQueueThreads.h"

#include <algorithm>
#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

void giveWayToTheWalk(int niceness)
{
    const auto self = static_cast<id_t>(::gettid());
    // getpriority can return -1 as a valid niceness, so only a cleared errno tells a failure
    // apart.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, self);
    // Capped at 19, the weakest priority: niceness 15 plus 10 becomes 19.
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, self, std::min(nice + niceness, 19));
}

namespace {
/// Tells the processor that this thread spins.
void relaxWhileSpinning()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
} // namespace

int processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Falls back to 2 when the affinity mask cannot be read.
    return ::sched_getaffinity(0, sizeof set, &set) != 0 ? 2 : CPU_COUNT(&set);
}

bool spinFor(const std::atomic<std::uint64_t> &counter, std::uint64_t seen, std::chrono::microseconds most)
{
    const auto until = Clock::now() + most;
    for (;;) {
        for (int tries = 0; tries < 64; ++tries) {
            if (counter.load(std::memory_order_acquire) != seen)
                return true;
            relaxWhileSpinning();
        }
        if (Clock::now() >= until)
            return false;
    }
}

std::unique_lock<std::mutex> locked(std::mutex &mutex)
{
    std::unique_lock lock(mutex, std::defer_lock);
    for (int tries = 0; tries < 200; ++tries) {
        if (lock.try_lock())
            return lock;
        relaxWhileSpinning();
    }
    lock.lock();
    return lock;
}

std::int64_t blocksReadSince(Clock::time_point began)
{
    thread_local std::int64_t seen = 0;
    rusage usage{};
    // A short step returns 0 and leaves the thread's last total as it was, so its blocks are
    // counted by the next long step.
    if (Clock::now() - began < std::chrono::microseconds(50) || ::getrusage(RUSAGE_THREAD, &usage) != 0)
        return 0;
    return usage.ru_inblock - std::exchange(seen, usage.ru_inblock);
}
