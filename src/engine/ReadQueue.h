#pragma once

#include "engine/DeviceReadTime.h"
#include "engine/FolderRead.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

class ReadConcurrency;

/// The walk's reads, carried out by a pool of worker threads and by the walk
/// itself. The walk asks (the folder it enters, the next ones ahead of it)
/// and takes the results in its own order; a read that lists a folder asks at
/// once for that folder's first sub-folders, and a large folder's sizes are
/// queried in pieces that any reader may take. How many read at once is
/// found by trying (`ReadConcurrency`); on a mount where a call may never
/// return (a share, FUSE) only workers read, and the walk waits while it
/// yields. Stop, or read-ahead that other code made stale, is a new
/// generation: older reads are dropped, and closed as they end; nothing ever
/// waits for a worker, which may be stuck on a share. Every member is called
/// on the walk's thread.
class ReadQueue final
{
public:
    // Bounds, whatever the tree. Reads ahead started and not yet taken: more
    // while one reader sweeps a disk with one head, since the more it may
    // choose from, the shorter its way. Reads known and not started (the
    // farthest give way to nearer ones). Listings read ahead and not taken.
    static constexpr std::size_t windowAtMost = 512;
    static constexpr std::size_t sweepWindowAtMost = 4096;
    static constexpr std::size_t waitingAtMost = 4096;
    static constexpr std::size_t heldBytesAtMost = 16 * 1024 * 1024;
    /// A folder's sizes are queried in pieces of this many files; of fewer
    /// where each query may wait for a disk or a share, so that more readers share a folder.
    static constexpr std::size_t piece = 512;
    static constexpr std::size_t pieceWhileReadsWait = 32;
    static constexpr int workersAtMost = 8;
    /// Descriptors held by reads done ahead and not taken (a folder with no
    /// sub-folders gives its own back at once): as many as the sweep's window
    /// where the process may open that many and a few hundred more.
    static std::size_t heldDescriptorsAtMost();
    /// Descriptors the queue's reads hold at once, at most.
    static std::size_t descriptorsAtMost() { return heldDescriptorsAtMost() + workersAtMost + 2; }

    /// `start`: the mount the walk begins on, for the first guess of how many read at once.
    explicit ReadQueue(const MountInfo &start);
    ~ReadQueue();
    ReadQueue(const ReadQueue &) = delete;
    ReadQueue &operator=(const ReadQueue &) = delete;

    /// Asks for a read. One `readAhead` is asked only while the window has
    /// room, or a read ahead farther in the walk's order gives way (else false).
    bool ask(const FolderReadPtr &read);
    /// Waits until `read` is done, carrying it out here where that is safe,
    /// and yielding through `pace` meanwhile. False when the pace said to
    /// stop: the read is left to end alone. A read ahead is taken from the window.
    bool await(const FolderReadPtr &read, ReadPace &pace);
    /// Queries the sizes of a folder read without them, as await() waits.
    bool awaitSizes(const FolderReadPtr &read, ReadPace &pace);
    /// Other code ran: every read asked ahead is stale, dropped now or as it ends.
    void discard();
    /// The walk entered a folder on `at`: the rate of reads that decides how
    /// many read, and the disk whose read times tell whether reads seek.
    void noteProgress(const MountInfo &at);
    /// Tests: queues made while this holds take their disk for one with one
    /// head whose reads wait from the first, so that a lone reader sweeps it.
    static void assumeOneHeadDisk(bool assume) { s_oneHeadAssumed.store(assume); }

    struct Shared; ///< what the workers share with the walk; outlives the queue while a worker runs

private:
    void watchDisk(const MountInfo &disk);

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<ReadConcurrency> m_concurrency;
    std::uint64_t m_endedNoted = 0;
    dev_t m_disk = 0; ///< the disk the walk is on, as the folders it entered tell
    DeviceReadTime m_readTime; ///< of that disk
    std::chrono::steady_clock::time_point m_readTimeAsked;
    bool m_readsWaited = false;
    static inline std::atomic<bool> s_oneHeadAssumed{false};
};
