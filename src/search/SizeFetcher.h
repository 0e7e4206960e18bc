#pragma once

#include <cstdint>
#include <vector>

/// Reads the sizes of a folder's regular files by name, relative to the
/// folder's descriptor, links not followed. (Sharing the queries with helper
/// threads was measured slower: the kernel work contends, so it stays on one thread.)
class SizeFetcher final
{
public:
    /// One file's answer: errno (0 on success), whether it is a regular file, its size.
    struct Answer
    {
        int error = 0;
        bool regular = false;
        std::uint64_t bytes = 0;
    };

    /// Fills answers[i] for names[i].
    static void fetch(int directory, const std::vector<const char *> &names, std::vector<Answer> &answers);

    /// Queries one name.
    static Answer query(int directory, const char *name);
};
