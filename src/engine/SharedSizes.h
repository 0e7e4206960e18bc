#pragma once

#include "engine/FolderListing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

/// The size queries of one large folder, open for other threads to take part
/// in while they would otherwise wait. The folder's reader queries too, and
/// returns only when every answer is in. A helper queries through a
/// descriptor of its own: sharing one makes the kernel's reference count on
/// it the bottleneck.
class SharedSizes final
{
public:
    /// Called when a query opens, so that sleeping helpers can be woken.
    void onOpen(std::function<void()> call) { m_onOpen = std::move(call); }
    /// Called on the querying thread as its query starts (`true`), and again
    /// after every `namesPerPulse` names it queried itself (`false`): a large
    /// folder is timed while it is read, not only once it is done.
    void onPulse(std::function<void(bool starting)> call) { m_onPulse = std::move(call); }
    static constexpr std::size_t namesPerPulse = 256;
    /// Fills sizes[i] for names[i], relative to `directory`; false when `cancel`
    /// was set meanwhile, or `pace` said to stop, and some sizes were left out.
    bool query(int directory, const std::vector<const char *> &names, std::vector<FileSize> &sizes,
               const std::atomic<bool> *cancel, ReadPace *pace = nullptr);
    /// Takes part in a query under way; false when none was. With `pace`, the
    /// walk offers a yield after every few queries, and leaves when it says to stop.
    bool help(ReadPace *pace = nullptr);
    /// Microseconds the last query slept until its helpers left: waiting that is not the file system's.
    std::int64_t sleptForHelpers() const { return m_slept; }
    /// Whether a query is open for help.
    bool open() const { return m_open.load(std::memory_order_relaxed); }

private:
    /// The first of the next names to query; past the end when none are left or the query was cancelled.
    std::size_t take();
    void queryChunk(int directory, std::size_t from, ReadPace *pace = nullptr);
    void awaitHelpers(ReadPace *pace);

    std::function<void()> m_onOpen;
    std::function<void(bool)> m_onPulse;
    std::atomic<bool> m_open{false};
    std::atomic<int> m_helpers{0};
    std::atomic<std::size_t> m_next{0};
    // Written only while no helper is inside, and published by m_open.
    int m_directory = -1;
    const std::vector<const char *> *m_names = nullptr;
    FileSize *m_sizes = nullptr;
    const std::atomic<bool> *m_cancel = nullptr;
    std::atomic<bool> m_stopped{false}; ///< the walk is to stop: no chunk is taken any more
    std::int64_t m_slept = 0;
};
