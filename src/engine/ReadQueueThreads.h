#pragma once

// How the read queue's threads wait for each other and tell what their
// reads cost: short spins before a sleep, a lock tried before it is slept
// on, and the blocks a thread has read from devices.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

using Clock = std::chrono::steady_clock;

/// Lowers the calling worker's priority by `niceness`, below the walk's thread, the one that answers the user.
void giveWayToTheWalk(int niceness);
/// The processors this process may run on.
int processors();
/// Waits a little while, without sleeping, for `counter` to move on from `seen`; whether it did.
bool spinFor(const std::atomic<std::uint64_t> &counter, std::uint64_t seen, std::chrono::microseconds most);
/// Takes the lock, trying a little before sleeping on it: it is held for
/// microseconds, and a sleep and a wake-up cost more than that.
std::unique_lock<std::mutex> locked(std::mutex &mutex);
/// The 512-byte blocks this thread read from devices since it last asked,
/// asked only after a step that took long enough to have read any (it began
/// at `began`): from the cache a step takes microseconds, and asking costs a
/// system call.
std::int64_t blocksReadSince(Clock::time_point began);
