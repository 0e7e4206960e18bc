#include "engine/ReadQueue.h"

#include "engine/ReadConcurrency.h"
#include "engine/ReadQueueShared.h"

#include <sys/resource.h>

std::size_t ReadQueue::heldDescriptorsAtMost()
{
    // The rest is left to the walk's own folders, the window and what the
    // user's actions open.
    constexpr rlim_t leftToOthers = 512;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return sweepWindowAtMost;
    return std::clamp<rlim_t>(limit.rlim_cur > leftToOthers ? limit.rlim_cur - leftToOthers : 0, 16, sweepWindowAtMost);
}

ReadQueue::ReadQueue(const MountInfo &start)
    : m_shared(std::make_shared<Shared>()),
      m_readTime(start.blockDevice)
{
    // Two readers to begin with, where there are two processors: the rate
    // decides from there. What the disk says of itself only sets how much
    // more readers must gain (a virtual disk may claim to spin, a loop device
    // on a spinning disk may not).
    m_concurrency = std::make_unique<ReadConcurrency>(std::min(processors(), 2), start.rotational);
    m_shared->limit = m_concurrency->limit();
    m_shared->oneHead = start.rotational || s_oneHeadAssumed.load();
    m_shared->diskInPlay.store(s_oneHeadAssumed.load());
}

ReadQueue::~ReadQueue()
{
    Shared &s = *m_shared;
    const std::unique_lock lock = locked(s.mutex);
    s.quit = true;
    ++s.generation;
    s.queue.clear();
    for (const FolderReadPtr &read : s.running)
        read->cancel.store(true);
    s.work.notify_all();
}

bool ReadQueue::ask(const FolderReadPtr &read)
{
    const std::unique_lock lock = locked(m_shared->mutex);
    return m_shared->ask(read);
}

bool ReadQueue::await(const FolderReadPtr &read, ReadPace &pace)
{
    Shared &s = *m_shared;
    std::unique_lock lock = locked(s.mutex);
    const bool stale = read->generation != s.generation && read->stage == FolderRead::Stage::Waiting;
    if (read->stage == FolderRead::Stage::Dropped || stale) {
        // It gave way to nearer reads, or was dropped as stale: asked again, now for the walk.
        read->generation = s.generation;
        read->stage = FolderRead::Stage::Waiting;
        read->readAhead = false;
        s.insert(read);
    }
    read->awaited = true;
    auto paced = Clock::now();
    while (read->stage != FolderRead::Stage::Done) {
        const bool here = (read->trusted() && s.walkReads()) || s.workers == 0;
        const bool stepLeft = read->stage == FolderRead::Stage::Waiting
                              || (read->stage == FolderRead::Stage::Sizing && read->piecesTaken < pieces(*read));
        bool ran = false;
        if (here && stepLeft) {
            s.run(s.take(read), lock, &pace, true);
            ran = true;
        } else if (!here && read->stage == FolderRead::Stage::Waiting) {
            s.ensureWorkers(read->trusted() ? s.trustedWorkers() : workersAtMost); // only a worker may read it
            s.wake(true);
        } else if (here && s.limit > 1 && !s.queue.empty() && s.mayStart(*s.queue.front(), true)) {
            s.run(s.take(s.queue.front()), lock, &pace, true); // rather than sit idle, until its own is done
            ran = true;
        }
        if (pace.stopped())
            return false;
        if (!ran && read->stage != FolderRead::Stage::Done) {
            const std::uint64_t seen = s.ended.load(std::memory_order_acquire);
            lock.unlock();
            spinFor(s.ended, seen, spinBeforeSleep);
            lock = locked(s.mutex);
            if (s.ended.load(std::memory_order_acquire) == seen && read->stage != FolderRead::Stage::Done) {
                s.walkWaits = true;
                s.done.wait_for(lock, pacedWait);
                s.walkWaits = false;
            }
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
    if (read->readAhead && read->generation == s.generation) {
        --s.started;
        s.heldDescriptors -= read->holdsDescriptor ? 1 : 0;
        s.heldBytes -= std::min(s.heldBytes, read->listing.bytes() + sizeof(FolderRead));
        if (s.roomToResume(read->parent->mount))
            s.wake(true);
    }
    read->readAhead = false;
    return true;
}

bool ReadQueue::awaitSizes(const FolderReadPtr &read, ReadPace &pace)
{
    {
        const std::unique_lock lock = locked(m_shared->mutex);
        FolderListing &listing = read->listing;
        listing.sizes.assign(listing.fileCount(), FileSize{});
        listing.sizesRead = true;
        read->order = inodeOrder(listing);
        read->piecesTaken = read->piecesDone = 0;
        if (read->order.empty() || !read->folder)
            return true;
        read->stage = FolderRead::Stage::Sizing;
        m_shared->ensureWorkers(read->trusted() ? m_shared->trustedWorkers() : workersAtMost);
        m_shared->insert(read);
        m_shared->wake(true);
    }
    return await(read, pace) && !read->cutShort;
}

void ReadQueue::discard()
{
    Shared &s = *m_shared;
    const std::unique_lock lock = locked(s.mutex);
    ++s.generation;
    s.started = s.heldDescriptors = s.heldBytes = 0;
    s.queue.clear();
    for (const FolderReadPtr &read : s.running)
        if (read->readAhead)
            read->cancel.store(true);
}

void ReadQueue::noteProgress(std::size_t entries)
{
    Shared &s = *m_shared;
    const std::uint64_t ended = s.ended.load(std::memory_order_relaxed);
    const std::uint64_t reads = ended - std::exchange(m_endedNoted, ended);
    if (const auto now = Clock::now(); now - m_readTimeAsked >= std::chrono::milliseconds(50)) {
        m_readTimeAsked = now;
        if (const double perRead = m_readTime.sample(); perRead >= 0)
            s.seeks.store(perRead >= 2.0, std::memory_order_relaxed);
    }
    // Reads from the cache are processor time: one reader per processor.
    // Once a disk is in play, the rate decides, from the middle: four
    // readers, then fewer or more by trial.
    bool changed = false;
    if (!m_readsWaited && s.readsWait()) {
        m_readsWaited = true;
        changed = m_concurrency->settle(workersAtMost / 2);
    }
    changed = (m_readsWaited ? m_concurrency->note(entries, reads) : m_concurrency->settle(processors())) || changed;
    if (!changed)
        return;
    const std::unique_lock lock = locked(s.mutex);
    s.limit = m_concurrency->limit();
    s.ensureWorkers(s.trustedWorkers());
    s.wake(true);
}
