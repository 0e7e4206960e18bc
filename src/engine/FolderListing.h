#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

/// One file's size query: errno (0 on success), whether it is a regular file, its size.
struct FileSize
{
    int error = 0;
    bool regular = false;
    std::uint64_t bytes = 0;
};

/// An entry whose type the file system left open and a type query could not
/// tell: its name, and the errno of the query.
struct UntypedEntry
{
    std::string name;
    int error = 0;
};

/// Queries one name relative to a directory descriptor, links not followed.
/// A query that fails is asked once more before it counts; a file that went
/// away meanwhile (ENOENT) is not asked again.
FileSize queryFileSize(int directory, const char *name);

/// What one folder holds, in the directory's own order: its regular files
/// (with the inode number the listing gives, the order in which their sizes
/// are cheapest to read from a disk with one head) and its sub-folders.
struct FolderListing
{
    int listError = 0;                 ///< errno when the listing broke off
    std::string files;                 ///< regular-file names, each ended by a NUL
    std::vector<std::size_t> fileAt;   ///< where each file's name starts in `files`
    std::vector<ino_t> fileInodes;     ///< each file's inode number, from the listing
    std::string subfolders;            ///< sub-folder names, each ended by a NUL
    std::vector<ino_t> subfolderInodes; ///< each sub-folder's inode number, from the listing
    std::vector<UntypedEntry> untyped; ///< neither a file nor a sub-folder here: missed, to be reported
    std::vector<FileSize> sizes;       ///< one per file, once sizesRead
    bool sizesRead = false;

    std::size_t fileCount() const { return fileAt.size(); }
    const char *fileName(std::size_t i) const { return files.c_str() + fileAt[i]; }
    /// What its names and sizes take in memory.
    std::size_t bytes() const
    {
        return files.size() + subfolders.size()
               + fileAt.size() * (sizeof(std::size_t) + sizeof(ino_t) + sizeof(FileSize))
               + untyped.size() * sizeof(UntypedEntry);
    }
};

/// The walk's own reads offer it a yield every little while through this,
/// so that a folder of a million files, a cold disk or a slow share keep the
/// window answering. Called on the walk's thread only, never by a worker.
class ReadPace
{
public:
    virtual ~ReadPace() = default;
    /// Lets other code run if it is time to; false when the walk is to stop,
    /// and the read gives up.
    bool keepGoing();
    /// The same where a call since the last offer may have waited for a
    /// disk: offered once 10 ms have passed, so that a few calls that each
    /// wait for a seek do not hold the window between them.
    bool keepGoingIfDue();
    /// Whether keepGoing() has said to stop.
    bool stopped() const { return m_stopped; }

protected:
    virtual bool offerYield() = 0;
    bool m_stopped = false;

private:
    std::int64_t m_offeredNs = 0;
};

/// When a read gives up: a flag another thread may set, a size past which
/// the listing is not worth holding (the walk reads such a folder itself
/// when it gets there) and, for the walk's own reads, its pace.
struct ReadLimits
{
    const std::atomic<bool> *cancel = nullptr;
    std::size_t maxBytes = SIZE_MAX;
    ReadPace *pace = nullptr;
};

/// Entries listed, and size queries made, between two offers of a yield.
inline constexpr std::size_t entriesPerPace = 256;
inline constexpr std::size_t sizesPerPace = 8;

/// Lists the open folder `directory` into `listing`, which is emptied first
/// (`rewind` for a descriptor that was read before); an entry whose type the
/// listing leaves open costs a type query. False when the limits cut it short.
bool listFolder(int directory, bool rewind, FolderListing &listing, const ReadLimits &limits);

/// Queries the sizes of the files `order[0..count)` of `listing` (whose
/// `sizes` already has a place for each file; no order: the first `count`
/// in the listing's order). False when cut short.
bool querySizes(int directory, FolderListing &listing, const std::uint32_t *order, std::size_t count,
                const ReadLimits &limits);

/// The files of `listing` in the order of their inode numbers, sorted a
/// step at a time with `pace` offered a yield between steps; where it says
/// to stop, in an order only partly sorted.
std::vector<std::uint32_t> inodeOrder(const FolderListing &listing, ReadPace *pace = nullptr);
