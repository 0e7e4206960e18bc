#pragma once

#include <cstddef>
#include <string_view>
#include <sys/types.h>
#include <vector>

/// One entry of a directory listing: its name and the type the listing gives
/// (DT_REG, DT_DIR, DT_UNKNOWN, ...).
struct DirectoryEntry
{
    std::string_view name;   ///< points into the listing, NUL-terminated
    unsigned char type = 0;
    ino_t inode = 0;         ///< as the listing gives it (a mount point's is the folder it covers)
};

/// Reads a directory descriptor's entries in the directory's own order with
/// getdents64, through one reusable buffer; "." and ".." are left out.
class DirectoryEntries final
{
public:
    /// Each read of the listing fills at most `bufferSize` bytes: on a cold
    /// disk, the more it asks for, the longer one call waits. A hashed
    /// folder's blocks are read one at a time in hash order, each a seek on
    /// a disk with a head; 4 KiB is about one block's entries, so that one
    /// call waits for one read, not for the six that 32 KiB took.
    explicit DirectoryEntries(std::size_t bufferSize = 4 * 1024);

    /// Starts reading a freshly opened directory; rewind first for one read before.
    void start(int descriptor, bool rewind = false);
    /// The next entry; false at the end of the listing or on an error.
    bool next(DirectoryEntry &entry);
    /// The errno of a read that failed twice in a row, 0 when the listing ended normally.
    int error() const { return m_error; }

private:
    bool fill();

    std::vector<char> m_buffer;
    int m_descriptor = -1;
    std::size_t m_position = 0;
    std::size_t m_end = 0;
    int m_error = 0;
};
