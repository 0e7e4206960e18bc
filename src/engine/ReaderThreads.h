#pragma once

// How the read queue's threads wait for each other and tell what their
// reads cost: short spins before a sleep, a lock tried before it is slept
// on, and the blocks a thread has read from devices.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>

using Clock = std::chrono::steady_clock;

/// Lowers the calling worker's priority by `niceness`: workers give way to
/// the walk's thread, the one that answers the user.
void giveWayToTheWalk(int niceness);
/// Tells the processor that this thread spins.
void relaxWhileSpinning();
/// The processors this process may run on.
int processors();
/// Waits for `counter` to move on from `seen` for a little while, without
/// sleeping; whether it did.
bool spinFor(const std::atomic<std::uint64_t> &counter, std::uint64_t seen, std::chrono::microseconds most);
/// Takes the lock, trying a little before sleeping on it: it is held for
/// microseconds, and a sleep and a wake-up cost more than that.
std::unique_lock<std::mutex> locked(std::mutex &mutex);
/// The 512-byte blocks this thread read from devices since it last asked,
/// asked only after a step that took long enough to have read any (it began
/// at `began`): from the cache a step takes microseconds, and asking costs a
/// system call.
std::int64_t blocksReadSince(Clock::time_point began);

/// What a read from a block device costs: the time the device's reads took,
/// per read, from its own counts (/sys/dev/block/MAJ:MIN/stat). A head that
/// seeks takes milliseconds, a solid-state or virtual disk a fraction of
/// one, whatever the device says it is.
class DeviceReadTime final
{
public:
    explicit DeviceReadTime(dev_t device);
    /// Milliseconds per read over the reads since the last call that counted
    /// at least a few; -1 until then, or where the counts cannot be read.
    double sample();

private:
    std::string m_path;
    std::uint64_t m_reads = 0;
    std::uint64_t m_milliseconds = 0;
    bool m_counted = false;
};
