#pragma once

#include "engine/FolderListing.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// Names one sub-folder of the walk: the serial number of its parent's frame
/// and the place of its name in the parent's list of sub-folders.
struct FolderKey
{
    std::uint64_t parent = 0;
    std::size_t offset = 0;
    bool operator==(const FolderKey &) const = default;
};

/// A sub-folder the walk will enter soon, and the open parent to read it from.
struct PlannedFolder
{
    FolderKey key;
    int parentDescriptor = -1;
    std::string name;
};

/// Reads the folders that a walk will enter next on a helper thread, while
/// the walk itself tests files and reads folders too. Reading a folder (open,
/// list, one size query per file) is the whole cost of a walk, and folders
/// read in parallel scale with the processors where the files of one folder
/// shared between threads do not. The walk still takes every listing in its
/// own order and does all testing, reporting and yielding itself. A thread
/// that would wait helps with the other's size queries of a large folder.
///
/// The plan is the walk's next sub-folders in its order; a folder read ahead
/// brings its own sub-folders into the plan right after it, so that a deep,
/// narrow tree gives as much to read ahead as a wide one. Only the first
/// `window` folders of the plan are read ahead, so memory and descriptors
/// stay bounded whatever the tree. On a single processor there is no helper.
class FolderPrefetcher final
{
public:
    FolderPrefetcher();
    ~FolderPrefetcher();
    FolderPrefetcher(const FolderPrefetcher &) = delete;
    FolderPrefetcher &operator=(const FolderPrefetcher &) = delete;

    /// The sub-folders of the walk's open folders that it will enter next, in
    /// the order it will enter them. Planned folders not yet started are replaced.
    void plan(const std::vector<PlannedFolder> &folders, bool withSizes);
    /// Hands over the listing of `key` if it was read ahead, waiting while it
    /// is being read (and reading another planned folder meanwhile, or giving
    /// up on a helper that stalls). False when the caller must read it itself.
    bool take(const FolderKey &key, FolderListing &listing);
    /// A serial number for a folder the walk read itself.
    std::uint64_t newSerial() { return ++m_serials; }
    /// The reader for the walk's own thread; the helper has another.
    FolderReader &reader() { return m_walkReader; }
    /// Drops everything read so far: other code ran and may have changed the folders.
    void discard();
    /// The walk is about to close this parent's descriptor: nothing may read through it afterwards.
    void forgetParent(std::uint64_t parent);
    /// Ends the helper thread and drops everything read.
    void stop();

    /// At most this many folders are planned ahead.
    static constexpr std::size_t window = 8;

private:
    enum class State { Pending, Running, Ready };
    struct Job
    {
        PlannedFolder folder;
        std::uint64_t serial = 0; ///< the parent serial of its own sub-folders
        State state = State::Pending;
        bool inPlan = true;
        bool abandoned = false; ///< the walk read it itself: drop it when done
        FolderListing listing;
    };
    using Jobs = std::vector<std::unique_ptr<Job>>;

    void rebuild();
    void emit(const PlannedFolder &folder, Jobs &plan);
    bool hasRunningChild(const Job &job, const Jobs &next) const;
    std::unique_ptr<Job> newJob(const PlannedFolder &folder);
    void recycle(std::unique_ptr<Job> job);
    void wakeHelper(bool pending);
    bool startHelper();
    void helperLoop();
    Job *firstPending();
    void runJob(Job &job, FolderReader &reader, std::unique_lock<std::mutex> &lock);
    bool awaitBriefly(std::unique_lock<std::mutex> &lock);
    void await(std::condition_variable &condition, const std::atomic<std::uint64_t> &counter,
               std::unique_lock<std::mutex> &lock, FolderReader &partner);

    std::mutex m_mutex;
    std::condition_variable m_work;   ///< the helper waits here for pending jobs
    std::condition_variable m_done;   ///< the walk waits here for running jobs
    std::vector<PlannedFolder> m_roots; ///< the walk's latest plan
    Jobs m_jobs;                      ///< the plan's jobs in order, then the ones read but no longer planned
    Jobs m_spare;                     ///< finished jobs, for reuse
    // Counted under the mutex and read without it, to spin on before sleeping.
    std::atomic<std::uint64_t> m_plans{0};    ///< plans made
    std::atomic<std::uint64_t> m_finished{0}; ///< readings ended
    std::atomic<std::uint64_t> m_serials{0};
    bool m_withSizes = true;
    bool m_paused = false;            ///< while what was read is dropped, nothing new starts
    bool m_quit = false;
    bool m_noHelper = false;
    FolderReader m_walkReader;
    FolderReader m_helperReader;
    std::thread m_helper;
};
