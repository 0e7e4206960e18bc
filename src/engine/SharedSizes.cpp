#include "engine/SharedSizes.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
// Names taken at once: few enough that both sides end together.
constexpr std::size_t chunk = 8;
} // namespace

void SharedSizes::query(int directory, const std::vector<const char *> &names, std::vector<FileSize> &sizes)
{
    sizes.resize(names.size());
    m_directory = directory;
    m_names = &names;
    m_sizes = sizes.data();
    m_next.store(0, std::memory_order_relaxed);
    m_open.store(true);
    claim(directory);
    // Sequentially consistent with help(): either a helper sees the query
    // closed, or this sees it counted and waits for it.
    m_open.store(false);
    while (m_helpers.load() != 0)
        __builtin_ia32_pause();
}

bool SharedSizes::help()
{
    if (!m_open.load(std::memory_order_relaxed))
        return false;
    m_helpers.fetch_add(1);
    if (!m_open.load()) {
        m_helpers.fetch_sub(1);
        return false;
    }
    const int own = ::openat(m_directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    claim(own >= 0 ? own : m_directory);
    if (own >= 0)
        ::close(own);
    m_helpers.fetch_sub(1);
    return true;
}

void SharedSizes::claim(int directory)
{
    const std::vector<const char *> &names = *m_names;
    for (;;) {
        const std::size_t from = m_next.fetch_add(chunk, std::memory_order_relaxed);
        if (from >= names.size())
            return;
        const std::size_t to = std::min(names.size(), from + chunk);
        for (std::size_t i = from; i < to; ++i)
            m_sizes[i] = queryFileSize(directory, names[i]);
    }
}
