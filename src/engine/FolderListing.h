#pragma once

#include "base/UniqueFd.h"
#include "engine/DirectoryReader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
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

class SharedSizes;

/// Points at each name of a list of NUL-ended names, in order.
void listNames(const std::string &names, std::vector<const char *> &pointers);

/// Queries one name relative to a directory descriptor, links not followed.
FileSize queryFileSize(int directory, const char *name);

/// One folder read in full: opened relative to its parent, its regular files
/// and sub-folders in the directory's own order and, when asked for, the
/// sizes of its files. Whoever holds it owns the descriptor.
struct FolderListing
{
    UniqueFd descriptor;         ///< the folder's own, when the reader opened it
    int openError = 0;           ///< errno when the folder could not be opened
    int listError = 0;           ///< errno when its listing broke off
    std::string files;           ///< regular-file names, each ended by a NUL
    std::string subfolders;      ///< sub-folder names, each ended by a NUL
    std::vector<UntypedEntry> untyped; ///< neither a file nor a sub-folder here: missed, to be reported
    std::vector<FileSize> sizes; ///< one per file, when sizesRead
    bool sizesRead = false;
    bool cutShort = false;       ///< left unfinished (too large, cancelled, stopped): of no use; closed if the reader opened it
    bool notEntered = false;     ///< a mount the walk does not enter (see ReadLimits): neither read nor held
    std::uint64_t serial = 0;    ///< names it as the parent of read-ahead work; set by whoever hands it over

    /// Empties it for the next folder, closing a descriptor that was not taken.
    void reset();
    /// Closes the descriptor, if it still holds one.
    void closeDescriptor() { descriptor.reset(); }
    /// What its names and sizes take in memory.
    std::size_t bytes() const
    {
        return files.size() + subfolders.size() + sizes.size() * sizeof(FileSize)
               + untyped.size() * sizeof(UntypedEntry);
    }
    /// Gives back memory beyond `keep` bytes of buffers; the listing must be empty.
    void trim(std::size_t keep);
};

/// The walk's own reads offer it a yield every little while through this,
/// so that a folder of a million files, a cold disk or a slow share keep the
/// window answering. Called on the walk's thread only, never by a helper.
class ReadPace
{
public:
    virtual ~ReadPace() = default;
    /// Lets other code run if it is time to; false when the walk is to stop,
    /// and the read gives up.
    virtual bool keepGoing() = 0;
    /// Whether keepGoing() has said to stop.
    bool stopped() const { return m_stopped; }

protected:
    bool m_stopped = false;
};

/// When a read gives up: a flag another thread may set, and a size past which
/// the listing is not worth holding (the walk reads such a folder itself);
/// from how many files on its size queries are open to other threads; and,
/// for the walk's own reads, its pace.
struct ReadLimits
{
    const std::atomic<bool> *cancel = nullptr;
    std::size_t maxBytes = SIZE_MAX;
    std::size_t shareFrom = 64; ///< fewer files are not worth opening to other threads
    ReadPace *pace = nullptr;
    /// A sub-folder on another file system than its parent's is not entered;
    /// one of the kernel's pseudo file systems never is.
    bool sameFileSystem = false;
};

/// Entries listed, and size queries made, between two offers of a yield.
inline constexpr std::size_t entriesPerPace = 256;
inline constexpr std::size_t sizesPerPace = 8;

/// Reads folders into listings; one per thread, for its buffers. A large
/// folder's size queries are open to another thread through share().
class FolderReader final
{
public:
    /// Where another thread may help with this reader's size queries.
    SharedSizes &share() { return *m_share; }
    /// Microseconds the last read slept waiting for other threads, not for the file system.
    std::int64_t sleptForHelpers() const { return m_sleptForHelpers; }

    /// Opens `name` below `parent` (no link followed) and reads it.
    void read(int parent, const char *name, bool withSizes, FolderListing &listing, const ReadLimits &limits = {});
    /// Reads an already open folder, which stays the caller's: the listing
    /// holds no descriptor. `rewind` for a descriptor that was read before.
    void readOpen(int descriptor, bool rewind, bool withSizes, FolderListing &listing,
                  const ReadLimits &limits = {});

    FolderReader();
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

private:
    /// Reads the folder open as `directory` into a listing already emptied.
    void readThrough(int directory, bool rewind, bool withSizes, FolderListing &listing, const ReadLimits &limits);
    bool list(int directory, FolderListing &listing, const ReadLimits &limits);
    bool querySizes(int directory, FolderListing &listing, const ReadLimits &limits);
    void classifyUnknown(int directory, FolderListing &listing, const char *name);

    DirectoryReader m_reader;
    std::vector<const char *> m_names;
    std::int64_t m_sleptForHelpers = 0;
    std::unique_ptr<SharedSizes> m_share; // behind a pointer: its header needs this one
};
