#pragma once

#include "engine/FolderListing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SharedSizes;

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

/// One folder to read ahead: waiting, being read, or read.
struct ReadAheadJob
{
    enum class State { Pending, Running, Ready };
    PlannedFolder folder;
    std::uint64_t serial = 0;          ///< the parent serial of its own sub-folders
    State state = State::Pending;
    bool inPlan = true;
    std::atomic<bool> cancel{false};   ///< its reader stops at the next system call
    SharedSizes *sizes = nullptr;      ///< while running, where its reader's size queries are open to help
    FolderListing listing;
};

/// The folders to read ahead, in the order the walk will enter them: the
/// walk's next sub-folders, each followed by its own sub-folders once it has
/// been read, so that a deep, narrow tree gives as much to read ahead as a
/// wide one. Only the first `window` folders are planned. Not thread-safe:
/// the read-ahead holds its lock around every call.
class ReadAheadPlan final
{
public:
    /// Listings read ahead that left the plan (deeper folders came first) are
    /// kept for later: as many as the window holds, and this many more.
    static constexpr std::size_t keptOutsidePlan = 4;
    /// Buffers of finished jobs are kept for reuse up to this size each.
    static constexpr std::size_t spareBytes = 64 * 1024;

    /// `serials` numbers each job, as parent of its sub-folders.
    explicit ReadAheadPlan(std::function<std::uint64_t()> serials) : m_serials(std::move(serials)) {}

    /// The walk's next sub-folders (the first `count` of `roots`), of which the
    /// first `window`, with what was read of them, are planned.
    void setRoots(const std::vector<PlannedFolder> &roots, std::size_t count, std::size_t window);
    /// Plans again from the roots: a job was read, or what was read was dropped.
    void rebuild();
    /// The walk enters `key` now, however it gets its listing: it is planned no more.
    void entered(const FolderKey &key);
    /// The job for `key`, unless none or cancelled.
    ReadAheadJob *find(const FolderKey &key) const;
    /// The first job in the plan waiting to be read, while what was read takes
    /// less than `bytes` and fewer than `descriptors` are held (a running job may hold one).
    ReadAheadJob *firstPending(std::size_t bytes, std::size_t descriptors) const;
    /// Jobs waiting to be read.
    std::size_t pendingCount() const;
    /// Drops a job that is not being read.
    void remove(const ReadAheadJob *job);
    /// Cancels the jobs being read that `which` selects; true when there were any.
    bool cancelRunning(const std::function<bool(const ReadAheadJob &)> &which);
    /// Forgets the planned sub-folders of `parent` that were not started.
    void forgetParent(std::uint64_t parent);
    /// Drops every job; none may be running.
    void clear();

private:
    using Jobs = std::vector<std::unique_ptr<ReadAheadJob>>;

    void place(const FolderKey &key, int parentDescriptor, std::string_view name, Jobs &plan);
    bool hasRunningChild(const ReadAheadJob &job, const Jobs &next) const;
    std::unique_ptr<ReadAheadJob> newJob(const FolderKey &key, int parentDescriptor, std::string_view name);
    void recycle(std::unique_ptr<ReadAheadJob> job);

    std::function<std::uint64_t()> m_serials;
    std::vector<PlannedFolder> m_roots;   ///< reused entries, those from m_firstRoot to m_rootCount in use
    std::size_t m_firstRoot = 0;
    std::size_t m_rootCount = 0;
    std::size_t m_window = 0;
    Jobs m_jobs;    ///< the plan's jobs in order, then the ones read or being read but no longer planned
    Jobs m_spare;   ///< finished jobs, for reuse
};
