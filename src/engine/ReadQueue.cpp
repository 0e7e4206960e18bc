#include "engine/ReadQueue.h"

#include "engine/ReadConcurrency.h"
#include "engine/ReadQueueShared.h"

#include <sys/resource.h>

std::size_t ReadQueue::heldDescriptorsAtMost()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return sweepWindowAtMost;
    const rlim_t forReadsAhead = limit.rlim_cur > descriptorsLeftToOthers ? limit.rlim_cur - descriptorsLeftToOthers : 0;
    return std::clamp<rlim_t>(forReadsAhead, 16, sweepWindowAtMost);
}

ReadQueue::ReadQueue(const MountInfo &start)
    : m_shared(std::make_shared<Shared>()),
      m_processors(processors()),
      // Two readers to begin with where there are two processors; the rate decides from there.
      m_concurrency(std::make_unique<ReadConcurrency>(std::min(m_processors, 2)))
{
    m_shared->limit = m_concurrency->limit();
    m_shared->diskInPlay.store(s_assumed.load() != AssumedDisk::AsMeasured);
    watchDisk(start);
}

bool ReadQueue::watchDisk(const MountInfo &disk)
{
    // Counted from now. What the disk says of itself holds only until its
    // read times tell (a virtual disk may claim to spin, a loop device on a
    // spinning disk claims not to), or where it keeps no counts.
    Shared &s = *m_shared;
    s.readTime = DeviceReadTime(disk.blockDevice);
    s.readTime.sample();
    s.timedDevice.store(0);
    s.seeks.store(s_assumed.load() == AssumedDisk::OneHead || (disk.rotational && !s.readTime.counted()));
    s.blocksPerInode.store(0); // of the sweep's file system, asked again
    return m_concurrency->diskSeeks(disk.rotational);
}

ReadQueue::~ReadQueue()
{
    const std::unique_lock lock = locked(m_shared->mutex);
    m_shared->quit = true;
    m_shared->dropAhead(true);
    m_shared->work.notify_all();
}

bool ReadQueue::ask(const FolderReadPtr &read)
{
    const std::unique_lock lock = locked(m_shared->mutex);
    return m_shared->ask(read);
}

bool ReadQueue::await(const FolderReadPtr &read, ReadPace &pace, std::size_t files)
{
    using Stage = FolderRead::Stage;
    Shared &s = *m_shared;
    std::unique_lock lock = locked(s.mutex);
    if (read->stage == Stage::Dropped || (read->generation != s.generation && read->stage == Stage::Waiting)) {
        // It gave way to nearer reads, or was dropped as stale: asked again, now for the walk.
        read->stage = Stage::Waiting;
        read->readAhead = false;
        s.ask(read);
    }
    read->awaited = true;
    auto paced = Clock::now();
    // Listed, and the files asked for sized (where the pieces go in the
    // listing's order, the walk tests the first while others are queried).
    const auto ready = [&] {
        return read->stage == Stage::Done || (read->stage == Stage::Sizing && !read->cutShort && Shared::sizedFiles(*read) >= files);
    };
    while (!ready()) {
        // Which steps this thread may take: sizes where the walk reads, a
        // listing where it lists too; any on its own disk where every worker
        // is held by a share, and any at all where no worker runs.
        const bool held = s.sharesRunning == s.workers;
        const bool sizes = (read->trusted() && (s.walkReads() || held)) || s.workers == 0;
        const bool lists = sizes && (s.walkLists() || held);
        const auto mayTake = [&](const FolderRead &step) { return step.stage == Stage::Waiting ? lists : sizes; };
        const bool stepLeft = mayTake(*read) && (read->stage == Stage::Waiting
                                                 || (read->stage == Stage::Sizing && read->piecesTaken < pieces(*read)));
        const bool ran = stepLeft
                         || (sizes && s.limit > 1 && !s.queue.empty() && mayTake(*s.queue.front())
                             && s.mayStart(*s.queue.front(), true));
        if (ran) {
            // Its own step, or rather than sit idle until a worker ends it, the nearest one waiting.
            const FolderReadPtr taken = stepLeft ? read : s.queue.front();
            s.run(taken, s.take(taken), lock, &pace, true);
        } else if (read->stage == Stage::Waiting) {
            s.ensureWorkers(s.workersFor(*read)); // only a worker may read it
            s.wake(true, read->trusted());
        }
        if (pace.stopped())
            return false;
        if (!ran && !ready()) {
            const std::uint64_t seen = s.ended.load(std::memory_order_acquire);
            lock.unlock();
            // A read from a disk or a share ends in milliseconds: a spin would
            // only take a processor from the workers, or from the share's client.
            if (!s.readsWait() && read->trusted())
                spinFor(s.ended, seen, spinBeforeSleep);
            lock = locked(s.mutex);
            if (s.ended.load(std::memory_order_acquire) == seen && !ready())
                s.done.wait_for(lock, pacedWait);
        }
        if (Clock::now() - paced >= pacedWait) {
            paced = Clock::now();
            lock.unlock();
            const bool go = pace.keepGoing();
            lock = locked(s.mutex);
            if (!go)
                return false;
        }
    }
    if (std::exchange(read->readAhead, false) && read->generation == s.generation) {
        --s.started;
        s.heldDescriptors -= read->holdsDescriptor ? 1 : 0;
        s.heldBytes -= std::exchange(read->heldBytes, 0);
        if (s.roomToResume(read->parent->mount))
            s.wake(true);
    }
    return true;
}

bool ReadQueue::awaitSizes(const FolderReadPtr &read, ReadPace &pace)
{
    // Sorted unlocked, with yields: no worker looks at a read taken until it is queued again.
    read->order = inodeOrder(read->listing, &pace);
    if (pace.stopped())
        return false;
    {
        Shared &s = *m_shared;
        const std::unique_lock lock = locked(s.mutex);
        FolderListing &listing = read->listing;
        listing.sizes.assign(listing.fileCount(), FileSize{});
        listing.sizesRead = true;
        read->piecesTaken = 0;
        if (read->order.empty() || !read->folder)
            return true;
        s.requeue(read, FolderRead::Stage::Sizing, s.workersFor(*read));
    }
    return await(read, pace) && !read->cutShort;
}

std::size_t ReadQueue::sizedFiles(const FolderRead &read)
{
    const std::unique_lock lock = locked(m_shared->mutex);
    return Shared::sizedFiles(read);
}

void ReadQueue::discard()
{
    const std::unique_lock lock = locked(m_shared->mutex);
    m_shared->dropAhead(false);
}

void ReadQueue::noteProgress(const MountInfo &at)
{
    Shared &s = *m_shared;
    // The walk crossed onto another disk: its reads cost what that disk's do.
    bool changed = at.trusted() && at.blockDevice != s.readTime.device() && watchDisk(at);
    const std::uint64_t ended = s.ended.load(std::memory_order_relaxed);
    const std::uint64_t reads = ended - std::exchange(m_endedNoted, ended);
    s.timeReads();
    if (s.timedDevice.load(std::memory_order_relaxed) != 0)
        changed = m_concurrency->diskSeeks(s.seeks.load(std::memory_order_relaxed)) || changed;
    // From the cache, one reader per processor; while a disk is in play, the rate decides.
    changed = m_concurrency->readsWait(s.readsWait()) || changed;
    changed = (m_concurrency->trying() ? m_concurrency->note(reads) : m_concurrency->settle(m_processors)) || changed;
    if (!changed)
        return;
    const std::unique_lock lock = locked(s.mutex);
    s.limit = m_concurrency->limit();
    s.ensureWorkers(s.trustedWorkers());
    s.wake(true);
}
