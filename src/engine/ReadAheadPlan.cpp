/*
 * Keeps the ordered list of folders for the walk to read ahead, and the jobs that read them.
 * setRoots and rebuild lay out the walk's next sub-folders, each followed depth-first by the
 * sub-folders of any job already read, up to the window; entered moves past roots as the walk
 * reaches them. Readers take work through firstPending, which holds back while read listings
 * exceed the byte or descriptor budget. cancelRunning, remove, forgetParent and clear drop jobs
 * into a spare pool, whose buffers newJob reuses.
 */
#include "engine/ReadAheadPlan.h"

#include <algorithm>
#include <cstring>

void ReadAheadPlan::setRoots(const std::vector<PlannedFolder> &roots, std::size_t count, std::size_t window)
{
    // The vector only grows, so entries past `count` keep their strings and the copy assigns into
    // those allocations.
    if (m_roots.size() < count)
        m_roots.resize(count);
    std::copy(roots.begin(), roots.begin() + std::ptrdiff_t(count), m_roots.begin()); // reuses the names' buffers
    m_firstRoot = 0;
    m_rootCount = count;
    m_window = window;
    rebuild();
}

// Only the first remaining root is matched; a key entered out of order or not among the roots
// leaves m_firstRoot as it is.
void ReadAheadPlan::entered(const FolderKey &key)
{
    // The walk enters its folders in the plan's order: this is the first root.
    if (m_firstRoot < m_rootCount && m_roots[m_firstRoot].key == key)
        ++m_firstRoot;
}

void ReadAheadPlan::rebuild()
{
    // The new plan is built apart and swapped in, so place can still search m_jobs for jobs to
    // carry over.
    Jobs next;
    next.reserve(m_window + m_jobs.size());
    for (std::size_t i = m_firstRoot; i < m_rootCount; ++i)
        place(m_roots[i].key, m_roots[i].parentDescriptor, m_roots[i].name, next);
    // Jobs left out: the ones not started are dropped, a running one must
    // stay (its reader holds it), read ones are kept for later, a few, and
    // always while a sub-folder of theirs is being read through them.
    std::size_t kept = 0;
    // Jobs that place moved into `next` left null pointers here; what remains lies outside the new
    // plan.
    for (std::unique_ptr<ReadAheadJob> &job : m_jobs) {
        if (!job)
            continue;
        // `kept` counts Ready jobs only, and hasRunningChild runs only once the count is spent:
        // with a window of 8, the first 12 Ready jobs stay, later ones only while a running child
        // reads through their descriptor.
        const bool keep = job->state == ReadAheadJob::State::Running
                          || (job->state == ReadAheadJob::State::Ready
                              && (kept++ < keptOutsidePlan + m_window || hasRunningChild(*job, next)));
        if (!keep) {
            recycle(std::move(job));
            continue;
        }
        // Out of the plan, they are no longer offered by firstPending or counted by pendingCount.
        job->inPlan = false;
        next.push_back(std::move(job));
    }
    m_jobs.swap(next);
}

void ReadAheadPlan::place(const FolderKey &key, int parentDescriptor, std::string_view name, Jobs &plan)
{
    // The recursion stops once the window is full, so a deep tree is cut at `window` jobs rather
    // than at a depth.
    if (plan.size() >= m_window)
        return;
    // A cancelled job with the same key is not reused: a new one is made, and rebuild's sweep
    // disposes of the old.
    const auto found = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const std::unique_ptr<ReadAheadJob> &job) {
        return job && !job->cancel.load(std::memory_order_relaxed) && job->folder.key == key;
    });
    ReadAheadJob *job = nullptr;
    if (found == m_jobs.end()) {
        plan.push_back(newJob(key, parentDescriptor, name));
        job = plan.back().get();
    } else {
        job = found->get();
        job->inPlan = true;
        plan.push_back(std::move(*found));
    }
    // Sub-folders are opened relative to the parent's descriptor, so only a read job whose
    // descriptor is still open can plan them.
    if (job->state != ReadAheadJob::State::Ready || !job->listing.descriptor.valid())
        return;
    // Its sub-folders come right after it, in its own order.
    const std::string &names = job->listing.subfolders;
    // Names are NUL-terminated back to back, and a name's offset is its key: in "a\0bc\0", "a" is
    // at 0 and "bc" at 2.
    for (std::size_t at = 0; at < names.size() && plan.size() < m_window;) {
        const std::size_t length = std::strlen(names.c_str() + at);
        place({job->serial, at}, job->listing.descriptor.get(), std::string_view(names.c_str() + at, length), plan);
        at += length + 1;
    }
}

bool ReadAheadPlan::hasRunningChild(const ReadAheadJob &job, const Jobs &next) const
{
    // While a plan is rebuilt, the jobs are in either list.
    const auto isRunningChild = [&](const std::unique_ptr<ReadAheadJob> &other) {
        return other && other->state == ReadAheadJob::State::Running && other->folder.key.parent == job.serial;
    };
    return std::any_of(m_jobs.begin(), m_jobs.end(), isRunningChild)
           || std::any_of(next.begin(), next.end(), isRunningChild);
}

// Cancelled jobs are skipped, so a key whose reader was cancelled reads as having no job.
ReadAheadJob *ReadAheadPlan::find(const FolderKey &key) const
{
    for (const std::unique_ptr<ReadAheadJob> &job : m_jobs)
        if (!job->cancel.load(std::memory_order_relaxed) && job->folder.key == key)
            return job.get();
    return nullptr;
}

// Bytes count Ready jobs only; descriptors count running jobs too. With a limit of 3 descriptors,
// two Ready jobs holding one each and one Running job give 3, and nothing starts.
ReadAheadJob *ReadAheadPlan::firstPending(std::size_t bytes, std::size_t descriptors) const
{
    std::size_t heldBytes = 0;
    std::size_t heldDescriptors = 0;
    for (const std::unique_ptr<ReadAheadJob> &job : m_jobs) {
        if (job->state == ReadAheadJob::State::Ready)
            heldBytes += job->listing.bytes();
        if (job->state == ReadAheadJob::State::Running || job->listing.descriptor.valid())
            ++heldDescriptors;
    }
    if (heldBytes >= bytes || heldDescriptors >= descriptors)
        return nullptr; // the walk catches up first, or reads the next folder itself
    // The planned jobs come first in m_jobs, in order, so the first match is the nearest folder
    // the walk will enter.
    for (const std::unique_ptr<ReadAheadJob> &job : m_jobs)
        if (job->state == ReadAheadJob::State::Pending && job->inPlan)
            return job.get();
    return nullptr;
}

std::size_t ReadAheadPlan::pendingCount() const
{
    return std::size_t(std::count_if(m_jobs.begin(), m_jobs.end(), [](const std::unique_ptr<ReadAheadJob> &job) {
        return job->state == ReadAheadJob::State::Pending && job->inPlan;
    }));
}

// The job must be one held here.
void ReadAheadPlan::remove(const ReadAheadJob *job)
{
    const auto found = std::find_if(m_jobs.begin(), m_jobs.end(),
                                    [&](const std::unique_ptr<ReadAheadJob> &held) { return held.get() == job; });
    recycle(std::move(*found));
    m_jobs.erase(found);
}

bool ReadAheadPlan::cancelRunning(const std::function<bool(const ReadAheadJob &)> &which)
{
    bool any = false;
    for (const std::unique_ptr<ReadAheadJob> &job : m_jobs) {
        if (job->state == ReadAheadJob::State::Running && which(*job)) {
            // Only the flag is set; the job stays in m_jobs until the caller removes it.
            job->cancel.store(true, std::memory_order_relaxed);
            any = true;
        }
    }
    return any;
}

void ReadAheadPlan::forgetParent(std::uint64_t parent)
{
    // Survivors are packed toward m_firstRoot, and m_rootCount becomes the new end; Running and
    // Ready jobs of that parent stay.
    const auto kept = std::remove_if(m_roots.begin() + std::ptrdiff_t(m_firstRoot),
                                     m_roots.begin() + std::ptrdiff_t(m_rootCount),
                                     [&](const PlannedFolder &folder) { return folder.key.parent == parent; });
    m_rootCount = std::size_t(kept - m_roots.begin());
    std::erase_if(m_jobs, [&](std::unique_ptr<ReadAheadJob> &job) {
        if (job->state != ReadAheadJob::State::Pending || job->folder.key.parent != parent)
            return false;
        recycle(std::move(job));
        return true;
    });
}

void ReadAheadPlan::clear()
{
    for (std::unique_ptr<ReadAheadJob> &job : m_jobs)
        recycle(std::move(job));
    m_jobs.clear();
}

std::unique_ptr<ReadAheadJob> ReadAheadPlan::newJob(const FolderKey &key, int parentDescriptor, std::string_view name)
{
    std::unique_ptr<ReadAheadJob> job;
    if (m_spare.empty()) {
        job = std::make_unique<ReadAheadJob>();
    } else {
        job = std::move(m_spare.back());
        m_spare.pop_back();
    }
    job->folder.key = key;
    job->folder.parentDescriptor = parentDescriptor;
    job->folder.name.assign(name);
    // A fresh serial on each use means keys planned under a reused job's former serial never match
    // its new sub-folders.
    job->serial = m_serials();
    job->state = ReadAheadJob::State::Pending;
    job->inPlan = true;
    job->cancel.store(false, std::memory_order_relaxed);
    return job;
}

void ReadAheadPlan::recycle(std::unique_ptr<ReadAheadJob> job)
{
    // Kept with their buffers, so that a walk allocates nothing per folder once under way.
    job->listing.closeDescriptor();
    // The descriptor is closed even when the pool is full and the job is freed.
    if (m_spare.size() >= m_window + keptOutsidePlan)
        return;
    job->listing.reset();
    job->listing.trim(spareBytes);
    m_spare.push_back(std::move(job));
}
