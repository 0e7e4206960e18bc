#pragma once

#include "base/UniqueFd.h"
#include "engine/MountTable.h"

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

/// Points at each name of a list of NUL-ended names, in order.
void listNames(const std::string &names, std::vector<const char *> &pointers);

/// Queries one name relative to a directory descriptor, links not followed;
/// a query that fails is asked once more (a passing fault is no loss), one
/// that finds the file gone is not.
FileSize queryFileSize(int directory, const char *name);

/// The walk's own reads offer it a yield every little while through this,
/// so that a folder of a million files keeps the window answering. Called
/// on the walk's thread only.
class ReadPace
{
public:
    virtual ~ReadPace() = default;
    /// Lets other code run if it is time to; false when the walk is to stop.
    virtual bool keepGoing() = 0;
    bool stopped() const { return m_stopped; }

protected:
    bool m_stopped = false;
};

/// Entries listed, and size queries made, between two offers of a yield.
inline constexpr std::size_t entriesPerPace = 256;
inline constexpr std::size_t sizesPerPace = 8;

/// When a read gives up: a flag another thread sets, a size past which a
/// listing is not worth holding, and for the walk's own reads its pace.
struct ReadLimits
{
    const std::atomic<bool> *cancel = nullptr;
    std::size_t maxBytes = SIZE_MAX;
    ReadPace *pace = nullptr;

    /// Whether to give up now; `work` counts toward the next offer of a yield.
    bool giveUp(std::size_t &work, std::size_t per) const;
};

/// One folder read: its descriptor and identity, its regular files and
/// sub-folders in the directory's own order with the inode numbers the
/// listing gives, and, when read, the sizes of its files. Whoever holds it
/// owns the descriptor.
struct FolderListing
{
    UniqueFd descriptor;
    MountInfo mount;
    dev_t device = 0;            ///< the folder's identity, to check a reopening
    ino_t inode = 0;
    int openError = 0;           ///< errno when the folder could not be opened
    int listError = 0;           ///< errno when its listing broke off
    std::string files;           ///< regular-file names, each ended by a NUL
    std::vector<ino_t> fileInodes;
    std::string subfolders;      ///< sub-folder names, each ended by a NUL
    std::vector<ino_t> subfolderInodes;
    std::vector<UntypedEntry> untyped; ///< neither a file nor a sub-folder here: missed, to be reported
    std::vector<FileSize> sizes; ///< one per file, when sizesRead
    bool sizesRead = false;
    bool cutShort = false;       ///< left unfinished (too large, cancelled, stopped): of no use
    bool notEntered = false;     ///< a mount the walk does not enter: neither read nor held

    void reset();
    /// What its names and sizes take in memory.
    std::size_t bytes() const;
};

/// Lists the open folder `directory` into `listing` (emptied first); false
/// when the limits gave up.
bool listFolder(int directory, FolderListing &listing, const ReadLimits &limits);

/// Fills sizes[i] for the names in `order` (indexes into names), queried in
/// that order; false when the limits gave up.
bool querySizes(int directory, const std::vector<const char *> &names, const std::vector<std::uint32_t> &order,
                std::vector<FileSize> &sizes, const ReadLimits &limits);

/// The indexes of `inodes` in rising inode order: on a disk with one head,
/// the inode table is then read in one sweep rather than by jumps.
std::vector<std::uint32_t> inodeOrder(const std::vector<ino_t> &inodes);
