#pragma once

#include "engine/FolderListing.h"
#include "engine/ReadAheadPlan.h"
#include "engine/ReadWaitGauge.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// Reads the folders that a walk will enter next on a few helper threads,
/// while the walk itself tests files and reads folders too. Reading a folder
/// (open, list, one size query per file) is the whole cost of a walk: from a
/// warm cache it is processor time, and one thread per processor is best;
/// from a cold disk or a network share it is mostly waiting, and more reads
/// in flight are answered together. A gauge of how long reads wait sets the
/// number of helpers in between (on one processor with a warm cache, none).
/// The walk still takes every listing in its own order and does all testing,
/// reporting and yielding itself. Threads that would wait help with the size
/// queries of a large folder; with nothing to do they sleep. Where reads wait,
/// and before anything is measured, even the folders the walk reads itself
/// are read by a helper while the walk yields: one listing call on a share
/// can take seconds.
///
/// Bounds, whatever the tree: at most `maxWindow` folders are planned ahead;
/// a listing read ahead is given up past `listingBytesAtMost` (the walk reads
/// such a folder itself); no new one starts while those read take
/// `readyBytesAtMost` or hold `heldDescriptorsAtMost` descriptors. A folder
/// read ahead with nothing left to read through it gives its descriptor back.
class FolderPrefetcher final
{
public:
    /// Helper threads besides the walk's, at most.
    static constexpr int maxHelpers = ReadWaitGauge::maxHelpers;
    /// Folders planned ahead per thread reading: enough that none runs dry.
    static constexpr std::size_t windowPerThread = 8;
    /// Folders planned ahead at most.
    static constexpr std::size_t maxWindow = windowPerThread * (maxHelpers + 1);
    /// A folder read ahead whose listing would take more is left to the walk.
    static constexpr std::size_t listingBytesAtMost = 2 * 1024 * 1024;
    /// Listings read ahead and not yet taken hold at most this much when another one starts.
    static constexpr std::size_t readyBytesAtMost = 16 * 1024 * 1024;
    /// Descriptors held by folders read ahead or being read, at most.
    static constexpr std::size_t heldDescriptorsAtMost = 64;
    /// Those held by folders read ahead, and one per thread helping with a large folder's sizes.
    static constexpr std::size_t descriptorsAtMost = heldDescriptorsAtMost + maxHelpers + 1;

    /// With `sameFileSystem`, folders on another file system than their parent's are not entered.
    explicit FolderPrefetcher(bool sameFileSystem = false);
    ~FolderPrefetcher();
    FolderPrefetcher(const FolderPrefetcher &) = delete;
    FolderPrefetcher &operator=(const FolderPrefetcher &) = delete;

    /// How many folders the walk should plan ahead now; 0 when nobody reads ahead.
    std::size_t window() const;
    /// The sub-folders of the walk's open folders that it will enter next (the
    /// first `count` of `folders`), in the order it will enter them. Planned
    /// folders not yet started are replaced.
    void plan(const std::vector<PlannedFolder> &folders, std::size_t count, bool withSizes);
    /// Hands over the listing of `key` if it was read ahead, waiting while it
    /// is being read (and reading another planned folder meanwhile, or giving
    /// up on a helper that stalls). False when the caller must read it itself.
    /// With `pace`, the walk yields every little while as it waits or reads,
    /// and gives up when it says to stop.
    bool take(const FolderKey &key, FolderListing &listing, ReadPace *pace = nullptr);
    /// A serial number for a folder the walk read itself.
    std::uint64_t newSerial() { return ++m_serials; }
    /// The walk reads a folder itself, timed like the helpers' reads.
    void read(int parent, const char *name, bool withSizes, FolderListing &listing, ReadPace *pace = nullptr);
    /// The walk reads an already open folder itself; `rewind` for one read before.
    void readOpen(int descriptor, bool rewind, bool withSizes, FolderListing &listing, ReadPace *pace = nullptr);
    /// Drops everything read so far: other code ran and may have changed the folders.
    /// With `pace`, the walk yields while the readings under way come to an end.
    void discard(ReadPace *pace = nullptr);
    /// The walk is about to close this parent's descriptor: nothing may read through it afterwards.
    void forgetParent(std::uint64_t parent, ReadPace *pace = nullptr);
    /// Ends the helper threads and drops everything read.
    void stop();
    /// Folders that helpers have read ahead to their end (or given up as too
    /// large), in every walk of the process so far: tests wait on this, not on the clock.
    static std::uint64_t readingsEnded() { return s_readingsEnded.load(std::memory_order_acquire); }

private:
    /// A read of the walk's own that a helper does while the walk yields.
    struct Errand
    {
        std::function<void(FolderReader &, const ReadLimits &)> read;
        std::atomic<bool> cancel{false};
        std::atomic<SharedSizes *> sizes{nullptr}; ///< the reading helper's, once it has begun
        std::atomic<bool> done{false};
        bool taken = false;                        ///< under the mutex
    };

    struct Reader
    {
        FolderReader reader;
        ReadWaitGauge::Probe probe;
        ReadWaitGauge::Probe pulseProbe; ///< times a large folder's size queries while they go on
        std::thread thread;
    };

    int helpers() const;
    std::size_t shareFrom() const;
    ReadLimits limits(const std::atomic<bool> *cancel, std::size_t maxBytes, ReadPace *pace) const;
    void startHelpers(std::unique_lock<std::mutex> &lock);
    void helperLoop(Reader &me, int index);
    void runJob(ReadAheadJob &job, Reader &reader, std::unique_lock<std::mutex> &lock, ReadPace *pace = nullptr);
    void timed(Reader &reader, const std::function<void()> &read);
    /// The walk's own read, done by a helper while the walk yields; false
    /// when it is better done, or can only be done, by the walk itself.
    bool readByHelper(const std::function<void(FolderReader &, const ReadLimits &)> &read, ReadPace *pace);
    void runErrand(Errand &errand, Reader &reader, std::unique_lock<std::mutex> &lock);
    void record(const ReadWaitGauge::Probe &probe, std::unique_lock<std::mutex> &lock);
    void watch(Reader &reader);
    void pulse(Reader &reader, bool starting);
    void announceWork();
    void helpWanted(const SharedSizes &sizes);
    bool helpAny();
    /// Waits for the helper reading `job`; true when, `patient`, it ended no reading meanwhile.
    bool helperStalled(const ReadAheadJob &job, bool patient, ReadPace *pace, std::unique_lock<std::mutex> &lock);
    /// Spins a little, doing `help` meanwhile, then sleeps on `condition` until `changed`.
    template<typename Changed>
    void await(std::condition_variable &condition, std::unique_lock<std::mutex> &lock,
               const std::function<bool()> &help, const Changed &changed,
               std::chrono::microseconds longest = std::chrono::microseconds::max());
    void awaitRunning(std::unique_lock<std::mutex> &lock, const std::function<bool(const ReadAheadJob &)> &which,
                      ReadPace *pace);

    std::mutex m_mutex;
    std::condition_variable m_work;   ///< idle helpers sleep here
    std::condition_variable m_parked; ///< helpers beyond the number wanted sleep here
    std::condition_variable m_done;   ///< the walk sleeps here while it waits for a reading
    // Counted under the mutex and read without it, to spin on before sleeping.
    std::atomic<std::uint64_t> m_plans{0};     ///< plans with something to start, quitting
    std::atomic<std::uint64_t> m_finished{0};  ///< readings ended
    static inline std::atomic<std::uint64_t> s_readingsEnded{0};
    std::atomic<std::uint64_t> m_helpCalls{0}; ///< large folders opened for help
    std::atomic<std::uint64_t> m_serials{0};
    std::atomic<int> m_threadLimit{maxHelpers}; ///< lowered when no thread can be started
    ReadAheadPlan m_plan;
    ReadWaitGauge m_gauge;
    bool m_withSizes = true;
    const bool m_sameFileSystem;
    bool m_paused = false;   ///< while what was read is dropped, nothing new starts
    bool m_quit = false;
    int m_sleepers = 0;      ///< threads asleep on m_work or m_done
    const ReadAheadJob *m_awaited = nullptr; ///< the walk waits for this one to be read
    bool m_awaitsAny = false;                ///< the walk waits for whatever is read to end
    Errand *m_errand = nullptr;              ///< the walk's own read, offered to the helpers
    Reader m_walk;           ///< the walk's own reader
    std::array<std::unique_ptr<Reader>, maxHelpers> m_helpers;
    std::atomic<int> m_started{0}; ///< m_helpers below this are set and running
};
