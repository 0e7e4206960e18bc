#pragma once

// The queue as its workers and the walk share it: private to ReadQueue.cpp.
#include "engine/DeviceReadTime.h"
#include "engine/ReadQueue.h"
#include "engine/ReadQueueThreads.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

namespace {

// A short spin saves a sleep and a wake-up when a read ends at once (from a
// warm cache a folder takes microseconds); a long one takes processor time
// from the walk on a loaded machine. Workers spin as long for the next ask.
constexpr std::chrono::microseconds spinBeforeSleep{50};
// The walk offers a yield this often while it waits for a worker.
constexpr std::chrono::milliseconds pacedWait{2};
// Workers give way to the walk's thread, the one that answers the user.
constexpr int workerNiceness = 5;
constexpr std::size_t listingStep = SIZE_MAX; ///< a step that lists, not one piece of sizes

std::size_t pieces(const FolderRead &read)
{
    return (read.order.size() + read.pieceSize - 1) / read.pieceSize;
}

} // namespace

struct ReadQueue::Shared : std::enable_shared_from_this<Shared>
{
    using Stage = FolderRead::Stage;

    std::mutex mutex;
    std::condition_variable work; ///< idle workers sleep here
    std::condition_variable done; ///< the walk sleeps here
    std::deque<FolderReadPtr> queue; ///< reads to list, and those with pieces of sizes left, in the walk's order
    std::vector<FolderReadPtr> running;
    std::atomic<std::uint64_t> ended{0};  ///< steps ended; counted under the lock, spun on without it
    std::atomic<std::uint64_t> queued{0}; ///< steps queued; likewise
    std::uint64_t generation = 1;
    // Reads ahead of this generation started and not yet taken, and what those done hold.
    std::size_t started = 0;
    std::size_t heldDescriptors = 0;
    std::size_t heldBytes = 0;
    std::size_t heldAtMost = ReadQueue::heldDescriptorsAtMost();
    int limit = 1; ///< readers at once on a trusted mount, the walk among them
    int workers = 0;
    int trustedRunning = 0; ///< workers on trusted reads
    int sharesRunning = 0;  ///< workers on reads only a worker may make (shares, crossings), which may never return
    bool quit = false;
    std::uint64_t lastPlace = 0; ///< where the sweep read last
    /// Blocks of 4 KiB per inode on the walk's file system: places a folder
    /// by its inode where its first block is not known.
    std::atomic<std::uint64_t> blocksPerInode{0};
    /// How many of the last steps read blocks from a device, in 256ths; not
    /// how long they took, which a large cached folder or a preempted thread
    /// also makes long.
    int stepsFromDisk = 0;
    /// Most steps read from a device, until nearly all come from the cache
    /// again (a warm walk that met a few cold folders first must not walk on
    /// as a cold one: /usr took a quarter longer so).
    std::atomic<bool> diskInPlay{false};
    /// Any reader's last step read from a device: until a disk is told in
    /// play, this alone keeps the walk from listing (a large cold folder took
    /// seconds on its thread). Any reader's, since a walk that no longer lists
    /// would never see the disk go.
    bool lastReadDisk = false;
    /// The walk's disk takes 2 ms or more per read, by its own counts (where
    /// it keeps none, as it says of itself).
    std::atomic<bool> seeks{false};
    /// The walk's disk, as the folders it entered tell: the walk's thread only.
    DeviceReadTime readTime;
    /// The device whose read times told whether reads seek (0: none yet).
    std::atomic<dev_t> timedDevice{0};

    bool readsWait() const { return diskInPlay.load(std::memory_order_relaxed); }
    bool readsSeek() const { return readsWait() && seeks.load(std::memory_order_relaxed); }
    /// Where reads seek, a lone reader is a worker sweeping up the disk, not the walk.
    bool sweeping() const { return limit == 1 && readsSeek(); }
    /// Whether the walk's thread queries sizes on a trusted mount: not where
    /// one call may wait behind the workers' seeks for a hundred milliseconds.
    bool walkReads() const { return !readsSeek(); }
    /// Whether it lists folders too: not while a disk is in play, where a
    /// listing waits behind the workers' reads and only reads ahead keep up.
    bool walkLists() const { return !readsWait() && !lastReadDisk; }
    /// Takes the walk's disk's read times, on the walk's thread.
    void timeReads()
    {
        if (!readTime.sample(!sweeping()))
            return;
        // 2 ms or more a request: a head that moves; then until under 1 ms,
        // so that a disk near one mark does not restart the trials of how many
        // read at every other figure.
        seeks.store(readTime.perRequest() >= (seeks.load(std::memory_order_relaxed) ? 1.0 : 2.0),
                    std::memory_order_relaxed);
        timedDevice.store(readTime.device(), std::memory_order_relaxed);
    }
    /// Whether reads on `mount` seek, as its disk's read times tell or,
    /// until they do, as the disk says of itself.
    bool seeksOn(const MountInfo &mount) const
    {
        const dev_t timed = timedDevice.load(std::memory_order_relaxed);
        return timed != 0 && timed == mount.blockDevice ? seeks.load(std::memory_order_relaxed) : mount.rotational;
    }
    /// How many of a read's first files have their sizes in (under the lock).
    static std::size_t sizedFiles(const FolderRead &read)
    {
        const std::size_t files = read.listing.fileCount();
        if (read.stage == Stage::Done)
            return files;
        return read.stage == Stage::Sizing && read.inListingOrder ? std::min(files, read.piecesInTurn * read.pieceSize) : 0;
    }
    int trustedWorkers() const { return walkLists() ? limit - 1 : limit; }
    int workersFor(const FolderRead &read) const { return read.trusted() ? trustedWorkers() : workersAtMost; }

    std::size_t window(const MountInfo &mount) const
    {
        if (!mount.trusted())
            return windowAtMost;
        if (sweeping())
            return sweepWindowAtMost;
        if (limit == 1 && walkLists())
            return 0; // the walk alone reads, in its own order: nothing ahead
        return std::min(windowAtMost, std::size_t(64 * limit));
    }

    /// Whether a reader besides the one the walk awaits may start on `read`.
    bool mayStart(const FolderRead &read, bool onWalk) const
    {
        if (!read.trusted())
            return !onWalk;
        if (!onWalk && trustedRunning >= trustedWorkers())
            return false;
        return read.awaited || read.stage != Stage::Waiting
               || (started < window(read.parent->mount) && heldDescriptors < heldAtMost && heldBytes < heldBytesAtMost);
    }

    /// Whether the walk took enough of what was read ahead to wake a worker
    /// held back by the bounds (a wake-up per read taken costs more than the read).
    bool roomToResume(const MountInfo &mount) const
    {
        return 4 * started <= 3 * window(mount) && 4 * heldDescriptors <= 3 * heldAtMost
               && 4 * heldBytes <= 3 * heldBytesAtMost;
    }

    /// The read a worker starts on next: the nearest in the walk's order, or
    /// while sweeping, the next up the disk (else the lowest).
    FolderReadPtr next()
    {
        if (!sweeping())
            return !queue.empty() && mayStart(*queue.front(), false) ? queue.front() : FolderReadPtr{};
        const std::uint64_t perInode = std::max<std::uint64_t>(1, blocksPerInode.load(std::memory_order_relaxed));
        FolderReadPtr chosen;
        std::tuple<bool, std::uint64_t> chosenKey;
        for (const FolderReadPtr &read : queue) {
            const std::uint64_t place = read->firstBlock != 0 ? read->firstBlock : read->inode * perInode;
            const std::tuple key(place < lastPlace, place);
            if (mayStart(*read, false) && (!chosen || key < chosenKey))
                chosen = read, chosenKey = key;
        }
        if (chosen)
            lastPlace = std::get<1>(chosenKey);
        return chosen;
    }

    /// There is more to do: a sleeping worker is woken, unless every place
    /// on trusted mounts is taken (it would find nothing it may start: tens of
    /// thousands of switches of threads in a cold walk); a worker that ends
    /// a step takes the next itself.
    void wake(bool all, bool trusted = true)
    {
        queued.fetch_add(1, std::memory_order_release);
        if (trusted && trustedRunning >= trustedWorkers())
            return;
        all ? work.notify_all() : work.notify_one();
    }

    void insert(const FolderReadPtr &read)
    {
        queue.insert(std::upper_bound(queue.begin(), queue.end(), read,
                                      [](const FolderReadPtr &a, const FolderReadPtr &b) { return a->place < b->place; }),
                     read);
    }

    /// Puts a read back in the queue at `stage`, with workers to take it.
    void requeue(const FolderReadPtr &read, Stage stage, int wanted)
    {
        read->stage = stage;
        read->pieceIsDone.assign(stage == Stage::Sizing ? pieces(*read) : 0, false);
        read->piecesInTurn = 0;
        ensureWorkers(wanted);
        insert(read);
        wake(true, read->trusted());
    }

    bool ask(const FolderReadPtr &read)
    {
        read->generation = generation;
        if (read->readAhead) {
            if (window(read->parent->mount) == 0)
                return false; // nobody reads ahead
            if (queue.size() >= waitingAtMost) {
                // The farthest read waiting gives way to a nearer one.
                FolderRead &last = *queue.back();
                if (!last.readAhead || last.stage != Stage::Waiting || last.awaited || !(read->place < last.place))
                    return false;
                last.stage = Stage::Dropped;
                queue.pop_back();
            }
            ensureWorkers(workersFor(*read));
        }
        insert(read);
        if (read->readAhead || !read->trusted())
            wake(false, read->trusted()); // the walk carries out its own reads where it may
        return true;
    }

    /// A new generation: what was asked ahead (`all`: everything) is stale and
    /// ends as soon as it may. The walk's own read keeps its place.
    void dropAhead(bool all)
    {
        ++generation;
        started = heldDescriptors = heldBytes = 0;
        std::erase_if(queue, [all](const FolderReadPtr &read) { return all || read->readAhead; });
        for (const FolderReadPtr &read : running)
            if (all || read->readAhead)
                read->cancel.store(true);
    }

    void ensureWorkers(int wanted)
    {
        for (; workers < std::min(wanted, workersAtMost); ++workers) {
            try {
                std::thread([self = shared_from_this()] { self->workerLoop(); }).detach();
            } catch (const std::system_error &) {
                return; // the walk reads alone, or with the workers it has
            }
        }
    }

    /// Takes a read's next step: its listing, or the piece of sizes returned. By
    /// value: `read` may be the queue's own entry, which this drops.
    std::size_t take(FolderReadPtr read)
    {
        std::size_t step = listingStep;
        if (read->stage == Stage::Waiting) {
            read->stage = Stage::Listing;
            started += read->readAhead && read->generation == generation ? 1 : 0;
        } else {
            step = read->piecesTaken++;
        }
        if (read->stage == Stage::Listing || read->piecesTaken == pieces(*read))
            if (const auto at = std::find(queue.begin(), queue.end(), read); at != queue.end())
                queue.erase(at);
        running.push_back(read);
        return step;
    }

    /// Carries out a step taken, unlocked meanwhile.
    void run(const FolderReadPtr &taken, std::size_t step, std::unique_lock<std::mutex> &lock, ReadPace *pace,
             bool onWalk)
    {
        FolderRead &read = *taken;
        const bool lists = step == listingStep;
        const bool diskOrder = readsWait();
        const bool swept = sweeping();
        // Reads of its sub-folders, where any may be asked ahead.
        const std::size_t ahead = !lists || window(read.parent->mount) == 0 ? 0 : swept ? waitingAtMost : windowAtMost;
        // As small for a lone reader sweeping as for several: the trials of
        // how many read count steps ended, and larger pieces made the sweep
        // look slower than it was (on the model disk with a command queue,
        // runs took either 10 or 17 s by what the trials chose).
        if (lists)
            read.pieceSize = !read.trusted() ? pieceOnShares : diskOrder ? pieceWhileReadsWait : ReadQueue::piece;
        lock.unlock();
        const auto began = Clock::now();
        const bool went = lists ? readFolder(read, pace, onWalk, diskOrder) : readSizePiece(read, step, pace);
        const std::int64_t blocks = blocksReadSince(began);
        if (lists && went) {
            // A large folder's sizes go in the disk's order where its inodes
            // come from a head; elsewhere in the listing's own (a cold folder
            // of 300,000 files: a sixteenth less). Its listing's reads may
            // tell what the walk's disk is.
            if (onWalk && blocks > 0)
                timeReads();
            orderPieces(read, (diskOrder || blocks > 0) && seeksOn(read.parent->mount), pace);
        }
        // Made before the lock is taken again, which is held for microseconds only.
        std::vector<FolderReadPtr> subfolders;
        if (lists && went)
            subfolders = subfolderReadsOf(read, ahead, swept ? &blocksPerInode : nullptr);
        lock = locked(mutex);
        stepsFromDisk += ((blocks > 0 ? 256 : 0) - stepsFromDisk) / 8;
        lastReadDisk = blocks > 0;
        if (stepsFromDisk > 128)
            diskInPlay.store(true, std::memory_order_relaxed);
        else if (stepsFromDisk < 16 && s_assumed.load() == AssumedDisk::AsMeasured)
            diskInPlay.store(false, std::memory_order_relaxed);
        running.erase(std::find(running.begin(), running.end(), taken));
        ended.fetch_add(1, std::memory_order_release);
        if (!lists) {
            read.cutShort = read.cutShort || !went;
            read.pieceIsDone[step] = true;
            while (read.piecesInTurn < read.pieceIsDone.size() && read.pieceIsDone[read.piecesInTurn])
                ++read.piecesInTurn;
            if (read.piecesInTurn == read.pieceIsDone.size())
                finish(read);
        } else if (!went) {
            read.workerOnly = true; // a crossing into another mount: a worker opens it
            requeue(taken, Stage::Waiting, 1);
        } else {
            listed(taken, subfolders);
        }
        // Only the walk sleeps on it, for the read it awaits.
        if (read.awaited)
            done.notify_one();
    }

    /// A read listed: its sub-folders are asked for while the window has room;
    /// a large folder's sizes go to the queue in pieces.
    void listed(const FolderReadPtr &read, std::vector<FolderReadPtr> &subfolders)
    {
        for (FolderReadPtr &sub : subfolders) {
            if (read->generation != generation || read->cancel.load() || !ask(sub))
                break;
            read->subfolderReads.push_back(std::move(sub));
        }
        if (read->folder && read->order.size() > read->pieceSize)
            requeue(read, Stage::Sizing, workersFor(*read)); // workers to share the pieces
        else
            finish(*read);
    }

    void finish(FolderRead &read)
    {
        read.stage = Stage::Done;
        if (!read.readAhead || read.generation != generation)
            return;
        read.heldBytes = read.listing.bytes() + sizeof(FolderRead);
        heldBytes += read.heldBytes;
        // A folder with no sub-folders and its sizes read needs its descriptor no more.
        if (read.listing.subfolders.empty() && read.listing.sizesRead)
            read.folder.reset();
        read.holdsDescriptor = read.folder != nullptr;
        heldDescriptors += read.holdsDescriptor ? 1 : 0;
    }

    void workerLoop()
    {
        giveWayToTheWalk(workerNiceness);
        std::unique_lock lock = locked(mutex);
        while (!quit) {
            if (const FolderReadPtr read = next()) {
                const int trusted = read->trusted() ? 1 : 0;
                trustedRunning += trusted;
                sharesRunning += 1 - trusted;
                run(read, take(read), lock, nullptr, false);
                trustedRunning -= trusted;
                sharesRunning -= 1 - trusted;
                continue;
            }
            // Spin only for work to come, not while the bounds hold the worker back.
            const std::uint64_t seen = queued.load(std::memory_order_acquire);
            if (queue.empty()) {
                lock.unlock();
                spinFor(queued, seen, spinBeforeSleep);
                lock = locked(mutex);
            }
            if (queued.load(std::memory_order_acquire) == seen && !quit)
                work.wait(lock);
        }
        --workers;
    }
};
