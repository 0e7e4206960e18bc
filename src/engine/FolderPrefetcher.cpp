#include "engine/FolderPrefetcher.h"

#include "engine/SharedSizes.h"

#include <algorithm>
#include <chrono>
#include <sched.h>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace {
// Listings read ahead that left the plan (deeper folders came first) are
// kept for later, up to this many.
constexpr std::size_t keptOutsidePlan = 4;
// A short spin saves a sleep and a wake-up when the other side acts at once;
// a long one would take processor time from the walk whenever other programs
// want the processors too (measured: 10000 spins made a loaded run 50 % slower).
constexpr int spinsBeforeSleep = 100;
// How long the walk waits for the helper's reading of the folder it needs,
// while no reading at all ends, before it reads the folder itself.
constexpr std::chrono::microseconds patience{200};

bool severalProcessors()
{
    // On one processor a second thread only takes turns with the walk, and its
    // waits would spin away the walk's time.
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) > 1;
}
} // namespace

FolderPrefetcher::FolderPrefetcher()
    : m_noHelper(!severalProcessors())
{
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
        m_noHelper = true; // no new helper after this
        m_plans.fetch_add(1, std::memory_order_release);
    }
    m_work.notify_all();
    if (m_helper.joinable())
        m_helper.join();
    const std::lock_guard lock(m_mutex);
    for (const std::unique_ptr<Job> &job : m_jobs)
        job->listing.closeDescriptor();
    m_jobs.clear();
    m_roots.clear();
}

void FolderPrefetcher::plan(const std::vector<PlannedFolder> &folders, bool withSizes)
{
    std::unique_lock lock(m_mutex);
    if (m_noHelper && !m_helper.joinable())
        return; // nobody to read ahead: the walk reads every folder itself
    m_withSizes = withSizes;
    m_roots = folders;
    rebuild();
    const bool pending = firstPending() != nullptr;
    lock.unlock();
    wakeHelper(pending);
}

void FolderPrefetcher::rebuild()
{
    Jobs next;
    next.reserve(window + m_jobs.size());
    for (const PlannedFolder &folder : m_roots)
        emit(folder, next);
    // Jobs left out: the ones not started are dropped, a running one must
    // stay (its reader holds it), read ones are kept for later, a few, and
    // always while a sub-folder of theirs is being read through them.
    std::size_t kept = 0;
    for (std::unique_ptr<Job> &job : m_jobs) {
        if (!job)
            continue;
        const bool keep = job->state == State::Running
                          || (job->state == State::Ready && (kept++ < keptOutsidePlan || hasRunningChild(*job, next)));
        if (!keep) {
            recycle(std::move(job));
            continue;
        }
        job->inPlan = false;
        next.push_back(std::move(job));
    }
    m_jobs.swap(next);
    m_plans.fetch_add(1, std::memory_order_release);
}

void FolderPrefetcher::emit(const PlannedFolder &folder, Jobs &plan)
{
    if (plan.size() >= window)
        return;
    const auto found = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const std::unique_ptr<Job> &job) {
        return job && !job->abandoned && job->folder.key == folder.key;
    });
    Job *job = nullptr;
    if (found == m_jobs.end()) {
        plan.push_back(newJob(folder));
        job = plan.back().get();
    } else {
        job = found->get();
        job->inPlan = true;
        plan.push_back(std::move(*found));
    }
    if (job->state != State::Ready || job->listing.descriptor < 0)
        return;
    // Its sub-folders come right after it, in its own order.
    const std::string &names = job->listing.subfolders;
    for (std::size_t at = 0; at < names.size() && plan.size() < window;) {
        const std::size_t length = std::strlen(names.c_str() + at);
        emit({{job->serial, at}, job->listing.descriptor, names.substr(at, length)}, plan);
        at += length + 1;
    }
}

bool FolderPrefetcher::hasRunningChild(const Job &job, const Jobs &next) const
{
    // While a plan is rebuilt, the jobs are in either list.
    const auto isRunningChild = [&](const std::unique_ptr<Job> &other) {
        return other && other->state == State::Running && other->folder.key.parent == job.serial;
    };
    return std::any_of(m_jobs.begin(), m_jobs.end(), isRunningChild)
           || std::any_of(next.begin(), next.end(), isRunningChild);
}

bool FolderPrefetcher::take(const FolderKey &key, FolderListing &listing)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto found = std::find_if(m_jobs.begin(), m_jobs.end(),
                                        [&](const std::unique_ptr<Job> &job) { return !job->abandoned && job->folder.key == key; });
        if (found == m_jobs.end())
            return false;
        Job &job = **found;
        if (job.state != State::Running) {
            // Out of descriptors for the moment: the caller reads it again itself.
            const bool read = job.state == State::Ready && job.listing.openError != EMFILE
                              && job.listing.openError != ENFILE;
            if (read) {
                std::swap(listing, job.listing); // the job keeps the caller's buffers for its next use
                listing.serial = job.serial;     // its sub-folders' read-ahead stays good
            }
            recycle(std::move(*found));
            m_jobs.erase(found);
            return read;
        }
        // The helper is reading it: read another planned folder rather than wait.
        if (Job *other = firstPending()) {
            runJob(*other, m_walkReader, lock);
        } else if (!awaitBriefly(lock)) {
            // The helper made no progress for a while: it may have lost its
            // processor to another program. Reading the folder again is cheaper
            // than waiting for it; its answer is dropped when it comes.
            job.abandoned = true;
            return false;
        }
    }
}

bool FolderPrefetcher::awaitBriefly(std::unique_lock<std::mutex> &lock)
{
    const std::uint64_t seen = m_finished.load(std::memory_order_relaxed);
    lock.unlock();
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (m_finished.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < deadline) {
        if (m_helperReader.share().help())
            deadline = std::chrono::steady_clock::now() + patience; // the helper is at work
        else
            __builtin_ia32_pause();
    }
    lock.lock();
    return m_finished.load(std::memory_order_relaxed) != seen;
}

void FolderPrefetcher::discard()
{
    std::unique_lock lock(m_mutex);
    // Nothing new starts, and what is being read is awaited: it may be read
    // through a descriptor that goes with what is dropped.
    m_paused = true;
    while (std::any_of(m_jobs.begin(), m_jobs.end(),
                       [](const std::unique_ptr<Job> &job) { return job->state == State::Running; }))
        await(m_done, m_finished, lock, m_helperReader);
    for (std::unique_ptr<Job> &job : m_jobs)
        recycle(std::move(job));
    m_jobs.clear();
    m_paused = false;
    rebuild(); // the plan, to be read afresh
    const bool pending = firstPending() != nullptr;
    lock.unlock();
    wakeHelper(pending);
}

void FolderPrefetcher::forgetParent(std::uint64_t parent)
{
    std::unique_lock lock(m_mutex);
    std::erase_if(m_roots, [&](const PlannedFolder &folder) { return folder.key.parent == parent; });
    for (;;) {
        std::erase_if(m_jobs, [&](std::unique_ptr<Job> &job) {
            if (job->state != State::Pending || job->folder.key.parent != parent)
                return false;
            recycle(std::move(job));
            return true;
        });
        const bool running = std::any_of(m_jobs.begin(), m_jobs.end(), [&](const std::unique_ptr<Job> &job) {
            return job->state == State::Running && job->folder.key.parent == parent;
        });
        if (!running)
            return;
        m_done.wait(lock);
    }
}

std::unique_ptr<FolderPrefetcher::Job> FolderPrefetcher::newJob(const PlannedFolder &folder)
{
    std::unique_ptr<Job> job;
    if (m_spare.empty()) {
        job = std::make_unique<Job>();
    } else {
        job = std::move(m_spare.back());
        m_spare.pop_back();
    }
    job->folder = folder;
    job->serial = newSerial();
    job->state = State::Pending;
    job->inPlan = true;
    job->abandoned = false;
    return job;
}

void FolderPrefetcher::recycle(std::unique_ptr<Job> job)
{
    // Kept with their buffers, so that a walk allocates nothing per folder once under way.
    job->listing.closeDescriptor();
    if (m_spare.size() < window + keptOutsidePlan)
        m_spare.push_back(std::move(job));
}

void FolderPrefetcher::wakeHelper(bool pending)
{
    if (pending && startHelper())
        m_work.notify_one();
}

bool FolderPrefetcher::startHelper()
{
    const std::lock_guard lock(m_mutex);
    if (m_helper.joinable())
        return true;
    if (m_noHelper)
        return false;
    try {
        m_helper = std::thread([this] { helperLoop(); });
    } catch (const std::system_error &) {
        m_noHelper = true; // the walk reads every folder itself, as well
    }
    return m_helper.joinable();
}

void FolderPrefetcher::helperLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (Job *job = firstPending())
            runJob(*job, m_helperReader, lock);
        else
            await(m_work, m_plans, lock, m_walkReader);
    }
}

void FolderPrefetcher::await(std::condition_variable &condition, const std::atomic<std::uint64_t> &counter,
                             std::unique_lock<std::mutex> &lock, FolderReader &partner)
{
    const std::uint64_t seen = counter.load(std::memory_order_relaxed);
    lock.unlock();
    for (int i = 0; i < spinsBeforeSleep && counter.load(std::memory_order_acquire) == seen; ++i) {
        if (partner.share().help())
            i = 0; // it may open another large folder soon
        else
            __builtin_ia32_pause();
    }
    lock.lock();
    // Counted under the mutex: a change after this check notifies a waiter.
    if (counter.load(std::memory_order_relaxed) == seen && !m_quit)
        condition.wait(lock);
}

FolderPrefetcher::Job *FolderPrefetcher::firstPending()
{
    if (m_paused)
        return nullptr;
    for (const std::unique_ptr<Job> &job : m_jobs)
        if (job->state == State::Pending && job->inPlan)
            return job.get();
    return nullptr;
}

void FolderPrefetcher::runJob(Job &job, FolderReader &reader, std::unique_lock<std::mutex> &lock)
{
    // A running job is neither changed nor removed by anyone else, nor is the
    // descriptor it reads through closed.
    job.state = State::Running;
    const bool withSizes = m_withSizes;
    lock.unlock();
    reader.read(job.folder.parentDescriptor, job.folder.name.c_str(), withSizes, job.listing);
    lock.lock();
    job.state = State::Ready;
    if (job.abandoned) {
        const auto found = std::find_if(m_jobs.begin(), m_jobs.end(),
                                        [&](const std::unique_ptr<Job> &held) { return held.get() == &job; });
        recycle(std::move(*found));
        m_jobs.erase(found);
    } else if (job.inPlan && !job.listing.subfolders.empty())
        rebuild(); // its sub-folders join the plan
    m_finished.fetch_add(1, std::memory_order_release);
    m_done.notify_all();
    if (&reader == &m_walkReader && firstPending())
        m_work.notify_one();
}
