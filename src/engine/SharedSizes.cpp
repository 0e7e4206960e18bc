#include "engine/SharedSizes.h"

#include "base/UniqueFd.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {
// Names taken at once: few enough that all sides end together.
constexpr std::size_t chunk = 8;
// Helpers are usually at their last chunk when the query ends; past this
// long, the reader sleeps until they leave.
constexpr std::chrono::microseconds spinBeforeSleep{5};
} // namespace

bool SharedSizes::query(int directory, const std::vector<const char *> &names, std::vector<FileSize> &sizes,
                        const std::atomic<bool> *cancel, ReadPace *pace)
{
    sizes.resize(names.size());
    m_directory = directory;
    m_names = &names;
    m_sizes = sizes.data();
    m_cancel = cancel;
    m_stopped.store(false, std::memory_order_relaxed);
    m_next.store(0, std::memory_order_relaxed);
    m_open.store(true);
    if (m_onOpen)
        m_onOpen();
    if (m_onPulse)
        m_onPulse(true);
    std::size_t sincePulse = 0;
    for (std::size_t from = take(); from < names.size(); from = take()) {
        queryChunk(directory, from, pace);
        if ((sincePulse += chunk) >= namesPerPulse && m_onPulse) {
            sincePulse = 0;
            m_onPulse(false);
        }
    }
    // Sequentially consistent with help(): either a helper sees the query
    // closed, or this sees it counted and waits for it.
    m_open.store(false);
    awaitHelpers(pace);
    return !(cancel && cancel->load(std::memory_order_relaxed)) && !m_stopped.load(std::memory_order_relaxed);
}

void SharedSizes::awaitHelpers(ReadPace *pace)
{
    const auto spinUntil = std::chrono::steady_clock::now() + spinBeforeSleep;
    while (m_helpers.load() != 0 && std::chrono::steady_clock::now() < spinUntil) {
    }
    m_slept = 0;
    if (m_helpers.load() == 0)
        return;
    const auto start = std::chrono::steady_clock::now();
    if (pace) {
        // A helper may be waiting for a slow disk: the walk yields meanwhile,
        // but it must not leave before the helpers, who write into its sizes.
        while (m_helpers.load() != 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (!pace->keepGoing())
                m_stopped.store(true, std::memory_order_relaxed);
        }
    } else {
        for (int inside = m_helpers.load(); inside != 0; inside = m_helpers.load())
            m_helpers.wait(inside); // a helper may be waiting for the disk
    }
    m_slept = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

bool SharedSizes::help(ReadPace *pace)
{
    if (!m_open.load(std::memory_order_relaxed))
        return false;
    m_helpers.fetch_add(1);
    std::size_t from = 0;
    const bool joined = m_open.load() && (from = take()) < m_names->size();
    if (joined) {
        // A descriptor of its own only when there is something to do with it.
        const UniqueFd own(::openat(m_directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const int directory = own.valid() ? own.get() : m_directory;
        do
            queryChunk(directory, from, pace);
        while (!(pace && pace->stopped()) && (from = take()) < m_names->size());
    }
    m_helpers.fetch_sub(1);
    m_helpers.notify_all();
    return joined;
}

std::size_t SharedSizes::take()
{
    if ((m_cancel && m_cancel->load(std::memory_order_relaxed)) || m_stopped.load(std::memory_order_relaxed))
        return SIZE_MAX;
    return m_next.fetch_add(chunk, std::memory_order_relaxed);
}

void SharedSizes::queryChunk(int directory, std::size_t from, ReadPace *pace)
{
    // The chunk is finished all the same: its sizes are expected.
    const std::size_t to = std::min(m_names->size(), from + chunk);
    for (std::size_t i = from; i < to; ++i) {
        m_sizes[i] = queryFileSize(directory, (*m_names)[i]);
        // On a cold disk one query can take milliseconds: the walk may yield after each.
        if (pace && !pace->keepGoing())
            m_stopped.store(true, std::memory_order_relaxed);
    }
}
