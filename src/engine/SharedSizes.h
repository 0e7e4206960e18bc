#pragma once

#include "engine/FolderListing.h"

#include <atomic>
#include <cstddef>
#include <vector>

/// The size queries of one large folder, open for another thread to take
/// part in while it would otherwise wait. The folder's reader queries too,
/// and returns only when every answer is in. A helper queries through a
/// descriptor of its own: sharing one makes the kernel's reference count on
/// it the bottleneck.
class SharedSizes final
{
public:
    /// Folders with fewer files than this are not worth opening to a helper.
    static constexpr std::size_t shareFrom = 64;

    /// Fills sizes[i] for names[i], relative to `directory`.
    void query(int directory, const std::vector<const char *> &names, std::vector<FileSize> &sizes);
    /// Takes part in a query under way; false when none was.
    bool help();

private:
    void claim(int directory);

    std::atomic<bool> m_open{false};
    std::atomic<int> m_helpers{0};
    std::atomic<std::size_t> m_next{0};
    // Written only while no helper is inside, and published by m_open.
    int m_directory = -1;
    const std::vector<const char *> *m_names = nullptr;
    FileSize *m_sizes = nullptr;
};
