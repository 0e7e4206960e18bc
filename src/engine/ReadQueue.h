#pragma once

#include "engine/FolderListing.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// A folder's descriptor, shared by the walk and every request that reads
/// below it: pinned by a count, closed at the last unpin.
struct PinnedFolder
{
    UniqueFd descriptor;
    MountInfo mount;
};
using FolderPin = std::shared_ptr<const PinnedFolder>;

/// Names one sub-folder of the walk: the serial number of its parent and the
/// place of its name in the parent's list of sub-folders.
struct FolderKey
{
    std::uint64_t parent = 0;
    std::size_t offset = 0;
    bool operator==(const FolderKey &) const = default;
};

/// A sub-folder the walk will enter soon.
struct PlannedFolder
{
    FolderKey key;
    FolderPin parent;
    std::string name;
    ino_t inode = 0;
};

/// One read asked of the queue, and what it read.
struct ReadRequest
{
    enum class Kind {
        Open,  ///< open `name` below `parent` (no parent: an absolute path) and tell its identity
        List,  ///< open and list `name` below `parent` (an empty name: `parent` itself), sizes too
        Sizes, ///< query the sizes of `names` in `parent`
    };
    enum class State { Pending, Running, Done };

    Kind kind = Kind::List;
    State state = State::Pending;
    FolderKey key;
    FolderPin parent;
    std::string name;
    ino_t inode = 0;             ///< roughly where on the disk: a lone reader goes in inode order
    std::uint64_t serial = 0;    ///< List: the parent serial of its own sub-folders
    std::uint64_t generation = 0;
    bool readAhead = false;      ///< asked before the walk needs it: its listing is bounded
    bool planned = false;
    bool awaited = false;        ///< the walk waits for it
    bool sizesWanted = true;
    bool sizesInline = true;     ///< decided as it starts: read ahead, or few files
    std::size_t maxBytes = SIZE_MAX; ///< set as it starts
    bool abandoned = false;      ///< nobody will take it: closed as it ends
    std::atomic<bool> cancel{false};
    FolderListing listing;       ///< Open, List
    FolderPin folder;            ///< List: the folder read, pinned, once its listing is done
    std::string names;           ///< Sizes: NUL-ended names, in inode order
    std::vector<std::uint32_t> places; ///< Sizes: where each name's size goes in the folder's list
    std::vector<FileSize> sizes;       ///< Sizes: one per name
};

/// The walk's reads, carried out by a pool of worker threads: the walk asks
/// (the folders it enters, the next ones ahead of it, a large folder's sizes
/// in pieces) and takes the results in its own order. Stop, or a plan that
/// other code made stale, is a new generation: older results are closed as
/// they arrive, and nothing waits for a worker. A worker stuck in a call
/// (a share that stopped answering) is left to finish; the queue's end
/// neither joins nor waits. Every member is called on the walk's thread.
class ReadQueue final
{
public:
    /// Listings read ahead and not taken hold at most this much, and this many descriptors.
    static constexpr std::size_t heldBytesAtMost = 16 * 1024 * 1024;
    static constexpr std::size_t heldDescriptorsAtMost = 64;
    /// A listing read ahead is given up past this (the walk reads that folder itself).
    static constexpr std::size_t listingBytesAtMost = 2 * 1024 * 1024;
    /// Descriptors the queue holds at once: listings held, and two per read in flight.
    static constexpr std::size_t descriptorsAtMost = heldDescriptorsAtMost + 2 * 8 + 1;
    /// A folder's sizes are queried in pieces of this many names, each its own request.
    static constexpr std::size_t sizesPerRequest = 512;

    /// `start`: the mount the walk begins on, for the first guess of how many
    /// reads to have in flight; with `sameFileSystem`, other mounts are not entered.
    ReadQueue(const MountInfo &start, bool sameFileSystem);
    ~ReadQueue();
    ReadQueue(const ReadQueue &) = delete;
    ReadQueue &operator=(const ReadQueue &) = delete;

    std::uint64_t newSerial();
    /// Asks for a read the walk will wait for.
    ReadRequest *ask(std::unique_ptr<ReadRequest> request);
    /// The walk enters `key` now: it leaves the plan, and what was asked
    /// for it ahead, if anything, is the walk's to await.
    ReadRequest *claim(const FolderKey &key);
    /// Waits for `request`, yielding through `pace`; runs it on this thread
    /// instead while it is still waiting and `mayRunHere` (a local disk,
    /// where a call returns). Null when the pace said to stop: the request is abandoned.
    std::unique_ptr<ReadRequest> await(ReadRequest *request, ReadPace &pace, bool mayRunHere);
    /// Asks for `request` and awaits it; carried out on this thread at once when `mayRunHere` and there is room.
    std::unique_ptr<ReadRequest> read(std::unique_ptr<ReadRequest> request, ReadPace &pace, bool mayRunHere);
    /// The walk will not take `request`: closed now, or as it ends.
    void abandon(ReadRequest *request);
    /// The sub-folders the walk will enter next, in its order (the first
    /// `count` of `roots`): read ahead, each followed by its own sub-folders once read.
    void plan(const std::vector<PlannedFolder> &roots, std::size_t count, bool sizesWanted);
    /// Other code ran: everything read ahead is stale.
    void discard();
    /// The walk is done with this parent's sub-folders.
    void forgetParent(std::uint64_t parent);
    /// The walk handled `entries` more: how many reads pay is measured on that.
    void noteProgress(std::size_t entries);
    /// How many folders to plan ahead now.
    std::size_t window() const;
    /// Reads in flight at once now, at most.
    int limit() const;

    /// Waits until every worker of every queue has ended (tests: after the walk, nothing is held).
    static void awaitAllWorkersEnded();
    /// Tests: every worker calls `hook` before (false) and after (true) each
    /// request it carries out, as a share that stops answering would hold it.
    /// Waits until no worker runs, then sets it.
    static void setWorkerHook(std::function<void(bool finished)> hook);

    struct Shared; ///< what the workers share with the walk; outlives the queue while a worker runs

private:
    std::shared_ptr<Shared> m_shared;
};
