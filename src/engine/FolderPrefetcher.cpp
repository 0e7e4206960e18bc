#include "engine/FolderPrefetcher.h"

#include "engine/SharedSizes.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// A short spin saves a sleep and a wake-up when the other side acts at once
// (measured: without it a warm walk of /usr took 7 % longer); a long one would
// take processor time from the walk whenever other programs want the
// processors too (measured: 10000 spins made a loaded run 50 % slower). Timed,
// not counted, so that it lasts as long on any processor; and no giving the
// processor away meanwhile, which on a loaded machine can take a whole time slice.
constexpr std::chrono::microseconds spinBeforeSleep{5};
// While reads do not wait for a disk, a helper that ends no reading for this
// long has lost its processor; the walk then reads the folder itself.
constexpr std::chrono::microseconds patience{200};
// A walk that yields waits for a helper no longer than this at a time.
constexpr std::chrono::microseconds pacedWait{2000};

// How much lower the helpers' priority is than the walk's thread, which is
// the one that answers the user (in the window, the window's own thread):
// when processors are scarce, the helpers give way to it (measured on a
// loaded machine: the longest gap between the walk's yields on a cold /usr
// fell from 40-90 ms to about 30 ms, the total time alike).
constexpr int helperNiceness = 5;

void giveWayToTheWalk()
{
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, self, std::min(nice + helperNiceness, 19));
}

int processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) != 0 ? 2 : CPU_COUNT(&set);
}
} // namespace

FolderPrefetcher::FolderPrefetcher(bool sameFileSystem)
    : m_plan([this] { return newSerial(); }), m_gauge(processors()), m_sameFileSystem(sameFileSystem)
{
    watch(m_walk);
}

FolderPrefetcher::~FolderPrefetcher()
{
    stop();
}

void FolderPrefetcher::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
        m_threadLimit.store(0); // no new helper after this
        m_plan.cancelRunning([](const ReadAheadJob &) { return true; });
        m_plans.fetch_add(1, std::memory_order_release);
    }
    m_work.notify_all();
    m_parked.notify_all();
    for (std::unique_ptr<Reader> &helper : m_helpers)
        if (helper && helper->thread.joinable())
            helper->thread.join();
    const std::lock_guard lock(m_mutex);
    m_plan.clear();
}

int FolderPrefetcher::helpers() const
{
    return std::min(m_gauge.helpersWanted(), m_threadLimit.load(std::memory_order_relaxed));
}

std::size_t FolderPrefetcher::shareFrom() const
{
    // While reads wait, a size query is mostly waiting too, and worth sharing
    // in a smaller folder than when it is processor time.
    constexpr std::size_t usual = ReadLimits{}.shareFrom;
    return m_gauge.waiting() ? usual / 4 : usual;
}

ReadLimits FolderPrefetcher::limits(const std::atomic<bool> *cancel, std::size_t maxBytes, ReadPace *pace) const
{
    return {cancel, maxBytes, shareFrom(), pace, m_sameFileSystem};
}

std::size_t FolderPrefetcher::window() const
{
    const int count = helpers();
    return count == 0 ? 0 : windowPerThread * std::size_t(count + 1);
}

void FolderPrefetcher::plan(const std::vector<PlannedFolder> &folders, std::size_t count, bool withSizes)
{
    std::unique_lock lock(m_mutex);
    m_withSizes = withSizes;
    m_plan.setRoots(folders, count, window());
    startHelpers(lock);
    announceWork();
}

bool FolderPrefetcher::take(const FolderKey &key, FolderListing &listing, ReadPace *pace)
{
    std::unique_lock lock(m_mutex);
    m_plan.entered(key);
    for (;;) {
        ReadAheadJob *job = m_plan.find(key);
        if (!job)
            return false;
        if (job->state != ReadAheadJob::State::Running) {
            // Out of descriptors for the moment: the caller reads it again itself.
            const bool read = job->state == ReadAheadJob::State::Ready && !job->listing.cutShort
                              && job->listing.openError != EMFILE && job->listing.openError != ENFILE;
            if (read) {
                std::swap(listing, job->listing); // the job keeps the caller's buffers for its next use
                listing.serial = job->serial;     // its sub-folders' read-ahead stays good
            }
            m_plan.remove(job);
            return read;
        }
        // A helper is reading it. While reading does not wait, the walk reads
        // another planned folder rather than wait; while it does, one read
        // more would hold up the walk, which the helpers are waiting for.
        const bool readAlong = helpers() < m_gauge.processors();
        if (ReadAheadJob *other = readAlong ? m_plan.firstPending(readyBytesAtMost, heldDescriptorsAtMost) : nullptr) {
            runJob(*other, m_walk, lock, pace);
        } else if (helperStalled(*job, readAlong, pace, lock)) {
            // The helper made no progress for a while: it lost its processor
            // to another program. Reading the folder again is cheaper than
            // waiting for it; its reading stops at its next system call.
            job->cancel.store(true, std::memory_order_relaxed);
            return false;
        } else if (pace) {
            lock.unlock();
            pace->keepGoing();
            lock.lock();
        }
        if (pace && pace->stopped()) {
            if (ReadAheadJob *awaited = m_plan.find(key))
                awaited->cancel.store(true, std::memory_order_relaxed); // ends at its next system call
            return false;
        }
    }
}

bool FolderPrefetcher::helperStalled(const ReadAheadJob &job, bool patient, ReadPace *pace,
                                     std::unique_lock<std::mutex> &lock)
{
    const std::uint64_t finished = m_finished.load(std::memory_order_relaxed);
    const std::uint64_t calls = m_helpCalls.load(std::memory_order_relaxed);
    const auto changed = [&] { return m_finished.load(std::memory_order_acquire) != finished; };
    m_awaited = &job;
    // Only its own size queries: helping with another folder's could hold
    // the walk up after this one is read.
    SharedSizes *sizes = job.sizes;
    await(m_done, lock, [sizes, pace] { return !(pace && pace->stopped()) && sizes->help(pace); }, changed,
          patient ? patience : pace ? pacedWait : std::chrono::microseconds::max());
    m_awaited = nullptr;
    return patient && !changed() && m_helpCalls.load(std::memory_order_relaxed) == calls
           && job.state == ReadAheadJob::State::Running;
}

void FolderPrefetcher::read(int parent, const char *name, bool withSizes, FolderListing &listing, ReadPace *pace)
{
    const auto read = [&](FolderReader &reader, const ReadLimits &limits) {
        reader.read(parent, name, withSizes, listing, limits);
    };
    if (!readByHelper(read, pace))
        timed(m_walk, [&] { read(m_walk.reader, limits(nullptr, SIZE_MAX, pace)); });
}

void FolderPrefetcher::readOpen(int descriptor, bool rewind, bool withSizes, FolderListing &listing,
                                ReadPace *pace)
{
    const auto read = [&](FolderReader &reader, const ReadLimits &limits) {
        reader.readOpen(descriptor, rewind, withSizes, listing, limits);
    };
    if (!readByHelper(read, pace))
        timed(m_walk, [&] { read(m_walk.reader, limits(nullptr, SIZE_MAX, pace)); });
}

bool FolderPrefetcher::readByHelper(const std::function<void(FolderReader &, const ReadLimits &)> &read,
                                    ReadPace *pace)
{
    // Where reads wait, one system call can take seconds (a share that hands
    // over a whole folder in its first listing call, a slow server), and the
    // walk is the thread that answers the user: a helper makes the calls
    // while the walk yields. Not where reads are processor time, which the
    // handing over would only add to; before anything is measured, nobody knows.
    std::unique_lock lock(m_mutex);
    if (!pace || m_quit || (m_gauge.measured() && !m_gauge.waiting()))
        return false;
    startHelpers(lock);
    Errand errand{read};
    m_errand = &errand;
    m_plans.fetch_add(1, std::memory_order_release);
    m_work.notify_one();
    const auto done = [&errand] { return errand.done.load(std::memory_order_acquire); };
    while (!done()) {
        if (!errand.taken && (helpers() == 0 || m_started.load() == 0)) {
            m_errand = nullptr; // nobody left to take it
            return false;
        }
        await(m_done, lock, [&] {
            SharedSizes *sizes = errand.sizes.load(std::memory_order_acquire);
            return sizes && !pace->stopped() && sizes->help(pace);
        }, done, pacedWait);
        if (!done()) {
            lock.unlock();
            if (!pace->keepGoing())
                errand.cancel.store(true, std::memory_order_relaxed); // it ends at its next system call
            lock.lock();
        }
    }
    m_errand = nullptr;
    return true;
}

void FolderPrefetcher::timed(Reader &reader, const std::function<void()> &read)
{
    reader.probe.begin(m_gauge);
    read();
    if (!reader.probe.end(reader.reader.sleptForHelpers()))
        return;
    std::unique_lock lock(m_mutex);
    record(reader.probe, lock);
}

void FolderPrefetcher::discard(ReadPace *pace)
{
    std::unique_lock lock(m_mutex);
    // Nothing new starts, and what is being read ends first: it may be read
    // through a descriptor that goes with what is dropped.
    m_paused = true;
    awaitRunning(lock, [](const ReadAheadJob &) { return true; }, pace);
    m_plan.clear();
    m_paused = false;
    m_plan.rebuild(); // the plan, to be read afresh
    announceWork();
}

void FolderPrefetcher::forgetParent(std::uint64_t parent, ReadPace *pace)
{
    std::unique_lock lock(m_mutex);
    m_plan.forgetParent(parent);
    awaitRunning(lock, [&](const ReadAheadJob &job) { return job.folder.key.parent == parent; }, pace);
}

void FolderPrefetcher::awaitRunning(std::unique_lock<std::mutex> &lock,
                                    const std::function<bool(const ReadAheadJob &)> &which, ReadPace *pace)
{
    // Cancelled, a reading ends at its next system call: on a cold disk or a
    // loaded machine that can still be a while, which the walk spends yielding.
    while (m_plan.cancelRunning(which)) {
        const std::uint64_t finished = m_finished.load(std::memory_order_relaxed);
        const auto changed = [&] { return m_finished.load(std::memory_order_acquire) != finished; };
        m_awaitsAny = true;
        await(m_done, lock, nullptr, changed, pace ? pacedWait : std::chrono::microseconds::max());
        m_awaitsAny = false;
        if (pace && !changed()) {
            lock.unlock();
            pace->keepGoing(); // a Stop changes nothing here: the readings must end all the same
            lock.lock();
        }
    }
}

void FolderPrefetcher::helperLoop(Reader &me, int index)
{
    giveWayToTheWalk();
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_errand && !m_errand->taken) {
            runErrand(*m_errand, me, lock); // the walk waits for it
            continue;
        }
        if (index >= helpers()) {
            m_parked.wait(lock); // reads stopped waiting: fewer helpers keep the processors busy
            continue;
        }
        if (ReadAheadJob *job = m_paused ? nullptr : m_plan.firstPending(readyBytesAtMost, heldDescriptorsAtMost)) {
            runJob(*job, me, lock);
            continue;
        }
        const std::uint64_t plans = m_plans.load(std::memory_order_relaxed);
        const std::uint64_t calls = m_helpCalls.load(std::memory_order_relaxed);
        await(m_work, lock, [this] { return helpAny(); }, [&] {
            return m_plans.load(std::memory_order_acquire) != plans
                   || m_helpCalls.load(std::memory_order_acquire) != calls;
        });
    }
}

template<typename Changed>
void FolderPrefetcher::await(std::condition_variable &condition, std::unique_lock<std::mutex> &lock,
                             const std::function<bool()> &help, const Changed &changed,
                             std::chrono::microseconds longest)
{
    lock.unlock();
    auto spinUntil = std::chrono::steady_clock::now() + spinBeforeSleep;
    while (!changed()) {
        if (help && help())
            spinUntil = std::chrono::steady_clock::now() + spinBeforeSleep; // another large folder may open soon
        else if (std::chrono::steady_clock::now() >= spinUntil)
            break;
    }
    lock.lock();
    // Counted under the mutex: a change after this check notifies a sleeper.
    if (changed() || m_quit)
        return;
    ++m_sleepers;
    if (longest == std::chrono::microseconds::max())
        condition.wait(lock);
    else
        condition.wait_for(lock, longest);
    --m_sleepers;
}
