// The helper threads' side of the read-ahead: starting them, the work they
// take (a planned folder, a read of the walk's own, a large folder's sizes),
// and the gauge that sets how many of them there are.
#include "engine/FolderPrefetcher.h"

#include "engine/SharedSizes.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

void FolderPrefetcher::startHelpers(std::unique_lock<std::mutex> &)
{
    for (int index = m_started.load(); index < helpers(); ++index) {
        std::unique_ptr<Reader> &helper = m_helpers[std::size_t(index)];
        helper = std::make_unique<Reader>();
        watch(*helper);
        try {
            helper->thread = std::thread([this, &me = *helper, index] { helperLoop(me, index); });
        } catch (const std::system_error &) {
            helper.reset();
            m_threadLimit.store(index); // the walk and the helpers so far read every folder
            return;
        }
        m_started.store(index + 1, std::memory_order_release);
    }
}

void FolderPrefetcher::runErrand(Errand &errand, Reader &reader, std::unique_lock<std::mutex> &lock)
{
    errand.taken = true;
    errand.sizes.store(&reader.reader.share(), std::memory_order_release);
    lock.unlock();
    reader.probe.begin(m_gauge);
    errand.read(reader.reader, limits(&errand.cancel, SIZE_MAX, nullptr));
    const bool wasTimed = reader.probe.end(reader.reader.sleptForHelpers());
    lock.lock();
    if (wasTimed)
        record(reader.probe, lock);
    errand.done.store(true, std::memory_order_release);
    m_finished.fetch_add(1, std::memory_order_release);
    m_done.notify_one(); // only the walk sleeps there
}

void FolderPrefetcher::watch(Reader &reader)
{
    SharedSizes &sizes = reader.reader.share();
    sizes.onOpen([this, &sizes] { helpWanted(sizes); });
    sizes.onPulse([this, &reader](bool starting) { pulse(reader, starting); });
}

void FolderPrefetcher::pulse(Reader &reader, bool starting)
{
    // The size queries of one large folder can be the whole walk: on a
    // network share they wait, and more of them in flight pay off long
    // before the folder is done.
    if (!starting && reader.pulseProbe.end(0)) {
        std::unique_lock lock(m_mutex);
        record(reader.pulseProbe, lock);
    }
    reader.pulseProbe.begin(m_gauge);
}

void FolderPrefetcher::record(const ReadWaitGauge::Probe &probe, std::unique_lock<std::mutex> &lock)
{
    const int before = helpers();
    m_gauge.record(probe.wall(), probe.waited());
    if (helpers() <= before)
        return;
    // Reads began to wait: more of them in flight from now on.
    startHelpers(lock);
    m_parked.notify_all();
}

void FolderPrefetcher::announceWork()
{
    // Only news of something to start wakes a helper: a helper woken for
    // nothing spins, on the processor that the walk needs.
    if (m_paused || !m_plan.firstPending(readyBytesAtMost, heldDescriptorsAtMost))
        return;
    m_plans.fetch_add(1, std::memory_order_release);
    // One each: a broadcast would wake all to find work for one.
    const std::size_t count = std::min(m_plan.pendingCount(), std::size_t(m_sleepers));
    for (std::size_t i = 0; i < count; ++i)
        m_work.notify_one();
}

void FolderPrefetcher::helpWanted(const SharedSizes &sizes)
{
    // A large folder's sizes are open for help: wake the helpers that sleep,
    // and the walk if it waits for that folder.
    bool walkToo = false;
    {
        std::unique_lock lock(m_mutex);
        m_helpCalls.fetch_add(1, std::memory_order_release);
        // The first folder of a walk is read before anything is planned: its
        // size queries are the first work the helpers get.
        startHelpers(lock);
        if (m_sleepers == 0)
            return;
        walkToo = (m_awaited && m_awaited->sizes == &sizes)
                  || (m_errand && m_errand->sizes.load(std::memory_order_relaxed) == &sizes);
    }
    m_work.notify_all();
    if (walkToo)
        m_done.notify_one();
}

bool FolderPrefetcher::helpAny()
{
    bool helped = m_walk.reader.share().help();
    const int started = m_started.load(std::memory_order_acquire);
    for (int i = 0; i < started; ++i)
        helped = m_helpers[std::size_t(i)]->reader.share().help() || helped;
    return helped;
}

void FolderPrefetcher::runJob(ReadAheadJob &job, Reader &reader, std::unique_lock<std::mutex> &lock, ReadPace *pace)
{
    // A running job is neither changed nor removed by anyone else, nor is the
    // descriptor it reads through closed.
    job.state = ReadAheadJob::State::Running;
    job.sizes = &reader.reader.share();
    const bool withSizes = m_withSizes;
    lock.unlock();
    reader.probe.begin(m_gauge);
    reader.reader.read(job.folder.parentDescriptor, job.folder.name.c_str(), withSizes, job.listing,
                       limits(&job.cancel, listingBytesAtMost, pace));
    const bool wasTimed = reader.probe.end(reader.reader.sleptForHelpers());
    FolderListing &read = job.listing;
    if (read.subfolders.empty() && (read.sizesRead || read.files.empty()))
        read.closeDescriptor(); // nothing will be read through it: the walk need not hold it
    lock.lock();
    if (wasTimed)
        record(reader.probe, lock);
    job.state = ReadAheadJob::State::Ready;
    if (job.cancel.load(std::memory_order_relaxed)) {
        m_plan.remove(&job);
    } else if (job.inPlan && job.listing.descriptor.valid() && !job.listing.subfolders.empty()) {
        m_plan.rebuild(); // its sub-folders join the plan
        announceWork();
    }
    s_readingsEnded.fetch_add(1, std::memory_order_release);
    m_finished.fetch_add(1, std::memory_order_release);
    if (m_awaitsAny || m_awaited == &job)
        m_done.notify_one(); // only the walk sleeps there
}
