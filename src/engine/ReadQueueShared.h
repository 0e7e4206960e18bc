#pragma once

// The queue as its workers and the walk share it: private to ReadQueue.cpp.
#include "engine/ReadQueue.h"
#include "engine/ReaderThreads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// A short spin saves a sleep and a wake-up when a worker ends a read at once
// (from a warm cache a folder takes microseconds); a long one would take
// processor time from the walk on a loaded machine.
constexpr std::chrono::microseconds spinBeforeSleep{50};
// A worker with nothing to do looks a little longer before it sleeps: the
// walk asks for the next folder as soon as it takes one, and a wake-up costs
// the walk more than the spin costs the worker.
constexpr std::chrono::microseconds workerSpin{50};
// The walk offers a yield this often while it waits for a worker.
constexpr std::chrono::milliseconds pacedWait{2};
// Workers give way to the walk's thread, the one that answers the user.
constexpr int workerNiceness = 5;

std::size_t pieces(const FolderRead &read)
{
    return (read.order.size() + read.pieceSize - 1) / read.pieceSize;
}

/// One step of a read: its listing, or one piece of its sizes.
struct Step
{
    FolderReadPtr read;
    std::size_t piece = SIZE_MAX; ///< SIZE_MAX: the listing
};

} // namespace


struct ReadQueue::Shared : std::enable_shared_from_this<Shared>
{
    std::mutex mutex;
    std::condition_variable work; ///< idle workers sleep here
    std::condition_variable done; ///< the walk sleeps here
    /// Reads to list, and those with pieces of sizes left, in the walk's order.
    std::deque<FolderReadPtr> queue;
    std::vector<FolderReadPtr> running;
    std::atomic<std::uint64_t> ended{0};  ///< steps ended; counted under the lock, spun on without it
    std::atomic<std::uint64_t> queued{0}; ///< steps queued; likewise
    std::uint64_t generation = 1;
    // Reads ahead of this generation started and not yet taken; what those done hold.
    std::size_t started = 0;
    std::size_t heldDescriptors = 0;
    std::size_t heldBytes = 0;
    std::size_t heldAtMost = ReadQueue::heldDescriptorsAtMost();
    int limit = 1;          ///< readers at once on a trusted mount, the walk among them
    /// The walk began on a disk that says it has one head: a lone reader is
    /// a worker that reads what the walk will need in the order of the disk
    /// (where each folder begins, swept upward), not the walk in its own order.
    bool oneHead = false;
    std::uint64_t lastPlace = 0;
    /// Blocks of 4 KiB per inode on the walk's file system, once a read
    /// there has been swept: a folder whose first block is not known is
    /// placed by its inode number (inode tables are spread as the blocks are).
    std::atomic<std::uint64_t> blocksPerInode{0};
    /// How many of the last few steps (listings, pieces of sizes) read from
    /// a device, in 256ths, under the lock. Not how long they took: a large
    /// folder from the cache takes milliseconds and waits for nothing, and a
    /// thread preempted on a busy machine waits for a processor, not a disk.
    /// A block read now and then from a tree mostly in the cache does not
    /// make a disk of it.
    int stepsFromDisk = 0;
    /// Most steps have read from a device: a disk is in play for the rest
    /// of the walk, however quick its cached parts are. Set under the lock.
    std::atomic<bool> diskInPlay{false};
    /// The walk's disk takes 2 ms or more per read, by its own counts.
    std::atomic<bool> seeks{false};
    int trustedRunning = 0; ///< workers on trusted reads
    int workers = 0;
    int sleepers = 0;       ///< workers asleep on `work`
    bool walkWaits = false;
    bool quit = false;

    std::size_t window(const MountInfo &mount) const
    {
        if (!mount.trusted())
            return windowAtMost;
        if (limit == 1)
            return sweeping() ? sweepWindowAtMost : 0; // the walk alone reads in its own order: nothing ahead
        return std::min(windowAtMost, std::size_t(64 * limit));
    }

    bool sweeping() const { return oneHead && limit == 1 && readsWait(); }

    /// Whether the walk's thread carries out reads on a trusted mount. Not
    /// while a worker sweeps, nor on a disk whose reads take milliseconds
    /// (`seeks`): there one call may wait behind the workers' reads for a
    /// hundred, while the walk waiting on a worker yields every few.
    bool walkReads() const { return !sweeping() && !(readsWait() && seeks.load(std::memory_order_relaxed)); }

    /// Whether reads wait for a disk (see `diskInPlay`).
    bool readsWait() const { return diskInPlay.load(std::memory_order_relaxed); }

    /// Workers that may read from a trusted mount at once.
    int trustedWorkers() const { return walkReads() ? limit - 1 : limit; }

    /// The next read a worker may start on: the nearest in the walk's order,
    /// or while sweeping, the next up the disk.
    FolderReadPtr next()
    {
        if (!sweeping())
            return !queue.empty() && mayStart(*queue.front(), false) ? queue.front() : FolderReadPtr{};
        const std::uint64_t perInode = std::max<std::uint64_t>(1, blocksPerInode.load(std::memory_order_relaxed));
        const auto placeOf = [perInode](const FolderRead &read) {
            return read.firstBlock != 0 ? read.firstBlock : read.inode * perInode;
        };
        FolderReadPtr up;
        FolderReadPtr lowest;
        std::uint64_t upPlace = 0;
        std::uint64_t lowestPlace = 0;
        for (const FolderReadPtr &read : queue) {
            if (!mayStart(*read, false))
                continue;
            const std::uint64_t place = placeOf(*read);
            if (place >= lastPlace && (!up || place < upPlace))
                up = read, upPlace = place;
            if (!lowest || place < lowestPlace)
                lowest = read, lowestPlace = place;
        }
        if (up || lowest)
            lastPlace = up ? upPlace : lowestPlace;
        return up ? up : lowest;
    }

    bool heldFull() const { return heldDescriptors >= heldAtMost || heldBytes >= heldBytesAtMost; }

    /// Whether the walk has taken enough of what was read ahead to wake a
    /// worker held back by the limits: a wake-up for each read taken would
    /// cost more than the read.
    bool roomToResume(const MountInfo &mount) const
    {
        return 4 * started <= 3 * window(mount) && 4 * heldDescriptors <= 3 * heldAtMost
               && 4 * heldBytes <= 3 * heldBytesAtMost;
    }

    /// There is more to do: a sleeping worker, if any, is woken.
    void wake(bool all)
    {
        queued.fetch_add(1, std::memory_order_release);
        if (sleepers > 0) {
            if (all)
                work.notify_all();
            else
                work.notify_one();
        }
    }

    void insert(const FolderReadPtr &read)
    {
        const auto at = std::upper_bound(queue.begin(), queue.end(), read,
                                         [](const FolderReadPtr &a, const FolderReadPtr &b) { return a->place < b->place; });
        queue.insert(at, read);
    }

    void drop(const FolderReadPtr &read)
    {
        if (const auto at = std::find(queue.begin(), queue.end(), read); at != queue.end())
            queue.erase(at);
    }

    bool ask(const FolderReadPtr &read)
    {
        read->generation = generation;
        if (read->readAhead) {
            if (window(read->parent->mount) == 0)
                return false; // nobody reads ahead
            if (queue.size() >= waitingAtMost) {
                // The farthest read waiting gives way to a nearer one.
                const FolderReadPtr &last = queue.back();
                if (!last->readAhead || last->stage != FolderRead::Stage::Waiting || last->awaited
                    || !(read->place < last->place))
                    return false;
                last->stage = FolderRead::Stage::Dropped;
                queue.pop_back();
            }
            ensureWorkers(read->trusted() ? trustedWorkers() : workersAtMost);
        }
        insert(read);
        if (read->readAhead || !read->trusted())
            wake(false); // the walk carries out its own reads where it may
        return true;
    }

    void ensureWorkers(int wanted)
    {
        while (workers < std::min(wanted, workersAtMost)) {
            try {
                std::thread([self = shared_from_this()] { self->workerLoop(); }).detach();
            } catch (const std::system_error &) {
                return; // the walk reads alone, or with the workers it has
            }
            ++workers;
        }
    }

    /// Whether a reader besides the one the walk awaits may start on `read`.
    bool mayStart(const FolderRead &read, bool onWalk) const
    {
        if (!onWalk && !read.trusted())
            return true;
        if (!read.trusted() || (!onWalk && trustedRunning >= trustedWorkers()))
            return false;
        return read.awaited || read.stage != FolderRead::Stage::Waiting
               || (started < window(read.parent->mount) && !heldFull());
    }

    /// By value: `read` may be the queue's own entry, which this drops.
    Step take(FolderReadPtr read)
    {
        Step step{read};
        if (read->stage == FolderRead::Stage::Waiting) {
            read->stage = FolderRead::Stage::Listing;
            started += read->readAhead && read->generation == generation ? 1 : 0;
        }
        else
            step.piece = read->piecesTaken++;
        if (read->stage == FolderRead::Stage::Listing || read->piecesTaken == pieces(*read))
            drop(read);
        running.push_back(read);
        return step;
    }

    /// Carries out a step taken, unlocked meanwhile.
    void run(const Step &step, std::unique_lock<std::mutex> &lock, ReadPace *pace, bool onWalk)
    {
        FolderRead &read = *step.read;
        const bool diskOrder = readsWait();
        const bool swept = sweeping();
        if (step.piece == SIZE_MAX)
            read.pieceSize = (diskOrder || !read.trusted()) && !sweeping() ? ReadQueue::pieceWhileReadsWait
                                                                            : ReadQueue::piece;
        lock.unlock();
        const auto began = Clock::now();
        const bool went = step.piece == SIZE_MAX ? readFolder(read, pace, onWalk, diskOrder)
                                                 : readSizePiece(read, step.piece, pace);
        const std::int64_t blocks = blocksReadSince(began);
        // Made before the lock is taken again: the lock is held for microseconds only.
        std::vector<FolderReadPtr> subfolders;
        if (step.piece == SIZE_MAX && went)
            subfolders = subfolderReads(read, swept ? this : nullptr);
        lock = locked(mutex);
        stepsFromDisk += ((blocks > 0 ? 256 : 0) - stepsFromDisk) / 8;
        if (stepsFromDisk > 128)
            diskInPlay.store(true, std::memory_order_relaxed);
        running.erase(std::find(running.begin(), running.end(), step.read));
        ended.fetch_add(1, std::memory_order_release);
        if (step.piece != SIZE_MAX) {
            read.cutShort = read.cutShort || !went;
            if (++read.piecesDone == pieces(read))
                finish(read);
        } else if (!went) {
            read.workerOnly = true; // a crossing into another mount: a worker opens it
            read.stage = FolderRead::Stage::Waiting;
            insert(step.read);
            ensureWorkers(1);
            wake(true);
        } else {
            listed(step.read, subfolders);
        }
        if (walkWaits)
            done.notify_one();
    }

    void listed(const FolderReadPtr &read, std::vector<FolderReadPtr> &subfolders)
    {
        if (read->generation == generation && !read->cancel.load())
            askSubfolders(*read, subfolders);
        if (read->folder && read->order.size() > read->pieceSize) {
            read->stage = FolderRead::Stage::Sizing;
            ensureWorkers(read->trusted() ? trustedWorkers() : workersAtMost); // to share the pieces
            insert(read);
            wake(true);
            return;
        }
        finish(*read);
    }

    /// Reads of a folder's first sub-folders, as far as a window may reach:
    /// the walk enters them next, and a tree one folder wide is read ahead too.
    /// Given the sweep, each is placed on the disk: where a folder's inode
    /// lies says little of where its entries were written, and reading those
    /// entries is most of what a cold walk waits for.
    static std::vector<FolderReadPtr> subfolderReads(const FolderRead &read, Shared *sweep)
    {
        std::vector<FolderReadPtr> reads;
        if (!read.folder || !read.listWanted)
            return reads;
        if (sweep && sweep->blocksPerInode.load(std::memory_order_relaxed) == 0)
            sweep->blocksPerInode.store(blocksPerInodeOf(read.folder->descriptor.get()), std::memory_order_relaxed);
        const std::string &names = read.listing.subfolders;
        std::uint32_t index = 0;
        for (std::size_t at = 0; at < names.size() && index < (sweep ? sweepWindowAtMost : windowAtMost); ++index) {
            auto sub = std::make_shared<FolderRead>();
            sub->parent = read.folder;
            sub->name.assign(names.c_str() + at);
            sub->place.reserve(read.place.size() + 1);
            sub->place = read.place;
            sub->place.push_back(index);
            sub->inode = read.listing.subfolderInodes[index];
            if (sweep)
                sub->firstBlock = firstBlockOf(read.folder->descriptor.get(), sub->name.c_str());
            sub->sizesWanted = read.sizesWanted;
            sub->readAhead = true;
            sub->sameFileSystem = read.sameFileSystem;
            at += sub->name.size() + 1;
            reads.push_back(std::move(sub));
        }
        return reads;
    }

    /// Asks for the reads of a folder's sub-folders while the window has room.
    void askSubfolders(FolderRead &read, std::vector<FolderReadPtr> &subfolders)
    {
        for (FolderReadPtr &sub : subfolders) {
            if (!ask(sub))
                return;
            read.subfolderReads.push_back(std::move(sub));
        }
    }

    void finish(FolderRead &read)
    {
        read.stage = FolderRead::Stage::Done;
        if (read.readAhead && read.generation == generation) {
            heldBytes += read.listing.bytes() + sizeof(FolderRead);
            // A folder with no sub-folders and its sizes read needs its descriptor no more.
            if (read.listing.subfolders.empty() && read.listing.sizesRead)
                read.folder.reset();
            read.holdsDescriptor = read.folder != nullptr;
            heldDescriptors += read.holdsDescriptor ? 1 : 0;
        }
    }

    void workerLoop()
    {
        giveWayToTheWalk(workerNiceness);
        std::unique_lock lock = locked(mutex);
        while (!quit) {
            const FolderReadPtr read = next();
            if (!read) {
                // Spin only for work to come, not while the limits hold the worker back.
                const std::uint64_t seen = queued.load(std::memory_order_acquire);
                if (queue.empty()) {
                    lock.unlock();
                    spinFor(queued, seen, workerSpin);
                    lock = locked(mutex);
                }
                if (queued.load(std::memory_order_acquire) == seen && !quit) {
                    ++sleepers;
                    work.wait(lock);
                    --sleepers;
                }
                continue;
            }
            const bool trusted = read->trusted();
            trustedRunning += trusted ? 1 : 0;
            run(take(read), lock, nullptr, false);
            trustedRunning -= trusted ? 1 : 0;
        }
        --workers;
    }
};

