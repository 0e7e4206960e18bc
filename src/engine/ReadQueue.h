#pragma once

#include "engine/FolderRead.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class ReadConcurrency;

/// The walk's reads, carried out by worker threads and by the walk itself:
/// the walk asks (the folder it enters, the next ones ahead of it) and takes
/// each result in its own order. Stop, or read-ahead that other code made
/// stale, is a new generation: older reads are dropped, and closed as they
/// end; nothing ever waits for a worker, which may be stuck on a share.
/// Called on the walk's thread only.
class ReadQueue final
{
public:
    // Bounds, whatever the tree: reads ahead started and not taken (more for
    // a lone reader sweeping a disk: the more it may choose from, the shorter
    // its way); reads waiting (the farthest give way); listings held ahead.
    static constexpr std::size_t windowAtMost = 512;
    static constexpr std::size_t sweepWindowAtMost = 16384;
    static constexpr std::size_t waitingAtMost = 4096;
    static constexpr std::size_t heldBytesAtMost = 16 * 1024 * 1024;
    /// Files per piece of a folder's sizes: fewer where each query may wait,
    /// so that more readers share a folder (fewest on a share, where each is a
    /// round trip), but not so few that a folder of a few dozen files is split
    /// in two (a cold walk of a million files in folders of 40: 7 % longer).
    static constexpr std::size_t piece = 512;
    static constexpr std::size_t pieceWhileReadsWait = 128;
    static constexpr std::size_t pieceOnShares = 32;
    static constexpr int workersAtMost = 8;
    /// Descriptors held by reads done ahead and not taken: the sweep's window
    /// where the process may open that many, leaving a few hundred to the
    /// walk's own folders and to what the user's actions open.
    static std::size_t heldDescriptorsAtMost();
    static constexpr std::size_t descriptorsLeftToOthers = 512;
    /// The descriptors a program that walks asks for at its start.
    static constexpr std::size_t descriptorsWanted = sweepWindowAtMost + descriptorsLeftToOthers;
    static std::size_t descriptorsAtMost() { return heldDescriptorsAtMost() + workersAtMost + 2; }

    /// `start`: the mount the walk begins on.
    explicit ReadQueue(const MountInfo &start);
    ~ReadQueue();
    ReadQueue(const ReadQueue &) = delete;
    ReadQueue &operator=(const ReadQueue &) = delete;

    /// Asks for a read; one read ahead only while the window has room or a
    /// farther one gives way (else false).
    bool ask(const FolderReadPtr &read);
    /// Waits until `read` is listed and the sizes of its first `files` files
    /// are in, carrying out steps here where that is safe and yielding
    /// through `pace`; false when the pace said to stop (the read ends alone).
    bool await(const FolderReadPtr &read, ReadPace &pace, std::size_t files = SIZE_MAX);
    /// How many of a read's first files have their sizes in, once it is listed.
    std::size_t sizedFiles(const FolderRead &read);
    /// Queries the sizes of a folder read without them, as await() waits.
    bool awaitSizes(const FolderReadPtr &read, ReadPace &pace);
    /// Other code ran: every read asked ahead is stale.
    void discard();
    /// The walk entered a folder on `at`: counts the rate that decides how
    /// many read, and watches the disk whose read times tell whether reads seek.
    void noteProgress(const MountInfo &at);
    /// Tests: queues made while this holds take their disk for one in play
    /// (`Waits`) or for one whose reads seek (`OneHead`) from the start.
    enum class AssumedDisk { AsMeasured, Waits, OneHead };
    static void assumeDisk(AssumedDisk disk) { s_assumed.store(disk); }

    struct Shared; ///< what the workers share with the walk; outlives the queue while a worker runs

private:
    bool watchDisk(const MountInfo &disk); ///< true when the number of readers changed

    std::shared_ptr<Shared> m_shared;
    const int m_processors; ///< asked once: a system call per folder entered cost the walk's thread
    std::unique_ptr<ReadConcurrency> m_concurrency;
    std::uint64_t m_endedNoted = 0;
    static inline std::atomic<AssumedDisk> s_assumed{AssumedDisk::AsMeasured};
};
