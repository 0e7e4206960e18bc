#include "engine/FolderListing.h"

#include "engine/DirectoryEntries.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {

// Told by the coarse clock, which costs nanoseconds beside a file call's microseconds.
constexpr std::int64_t paceAtMostNs = 10'000'000;

std::int64_t coarseNowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

constexpr std::size_t perFile = sizeof(std::size_t) + sizeof(ino_t) + sizeof(FileSize);

bool cancelled(const ReadLimits &limits)
{
    return limits.cancel && limits.cancel->load(std::memory_order_relaxed);
}

void addFile(FolderListing &listing, const char *name, std::size_t length, ino_t inode)
{
    listing.fileAt.push_back(listing.files.size());
    listing.fileInodes.push_back(inode);
    listing.files.append(name, length).push_back('\0');
}

void addSubfolder(FolderListing &listing, std::string_view name, ino_t inode)
{
    listing.subfolderInodes.push_back(inode);
    listing.subfolders.append(name).push_back('\0');
}

/// Only where the file system leaves the type open does the listing cost a
/// type query. One that fails is asked once more before the entry, which may
/// be a file or a whole tree, is given up; one that went away is no loss.
void classifyUnknown(int directory, FolderListing &listing, const DirectoryEntry &entry)
{
    const char *name = entry.name.data();
    struct stat status {};
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0
        && (errno == ENOENT || ::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)) {
        const int error = errno;
        if (error != ENOENT)
            listing.untyped.push_back({std::string(entry.name), error});
        return;
    }
    if (S_ISREG(status.st_mode))
        addFile(listing, name, entry.name.size(), status.st_ino);
    else if (S_ISDIR(status.st_mode))
        addSubfolder(listing, entry.name, status.st_ino);
}

} // namespace

FileSize queryFileSize(int directory, const char *name)
{
    // fstatat measured a little cheaper than statx asking for the size alone.
    struct stat status {};
    FileSize size;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0) {
            size.error = 0;
            size.regular = S_ISREG(status.st_mode);
            size.bytes = static_cast<std::uint64_t>(status.st_size);
            return size;
        }
        size.error = errno;
        if (size.error == ENOENT)
            break;
    }
    return size;
}

bool ReadPace::keepGoing()
{
    m_offeredNs = coarseNowNs();
    return offerYield();
}

bool ReadPace::keepGoingIfDue()
{
    return coarseNowNs() - m_offeredNs < paceAtMostNs || keepGoing();
}

bool listFolder(int directory, bool rewind, FolderListing &listing, const ReadLimits &limits)
{
    // One entry buffer and one listing per thread, reused from folder to folder.
    // The listing grows in the reused one and is copied out at its size: a
    // handful of allocations per folder rather than one per doubling of each
    // part, most of them freed on another thread, which contends for the
    // allocator's lock. A large one is moved out, not kept.
    thread_local DirectoryEntries entries;
    thread_local FolderListing built;
    listing = FolderListing{};
    built.files.clear();
    built.fileAt.clear();
    built.fileInodes.clear();
    built.subfolders.clear();
    built.subfolderInodes.clear();
    built.untyped.clear();
    entries.start(directory, rewind);
    DirectoryEntry entry;
    std::size_t listed = 0;
    std::size_t work = 0; // since the last offer of a yield, in listed entries
    while (entries.next(entry)) {
        work += 1;
        if (entry.type == DT_REG) {
            addFile(built, entry.name.data(), entry.name.size(), entry.inode);
        } else if (entry.type == DT_DIR) {
            addSubfolder(built, entry.name, entry.inode);
        } else if (entry.type == DT_UNKNOWN) {
            classifyUnknown(directory, built, entry);
            work += entriesPerPace / sizesPerPace; // a type query costs as much as a size query
        }
        // Counted as if every entry were a file with its size: the most it can take.
        if (built.files.size() + built.subfolders.size() + ++listed * perFile > limits.maxBytes || cancelled(limits))
            return false;
        if (limits.pace && work >= entriesPerPace) {
            work = 0;
            if (!limits.pace->keepGoing())
                return false;
        } else if (limits.pace && !limits.pace->keepGoingIfDue()) { // after a listing call that waited
            return false;
        }
    }
    built.listError = entries.error();
    if (listed > 4096)
        listing = std::move(built);
    else
        listing = built;
    return true;
}

bool querySizes(int directory, FolderListing &listing, const std::uint32_t *order, std::size_t count,
                const ReadLimits &limits)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (cancelled(limits))
            return false;
        if (limits.pace && !(i % sizesPerPace == 0 && i > 0 ? limits.pace->keepGoing() : limits.pace->keepGoingIfDue()))
            return false;
        const std::size_t file = order ? order[i] : i;
        listing.sizes[file] = queryFileSize(directory, listing.fileName(file));
    }
    return true;
}

std::vector<std::uint32_t> inodeOrder(const FolderListing &listing, ReadPace *pace)
{
    // Sorted in runs, then merged, with a yield offered between steps: sorted
    // at once, a folder of 300,000 files held the window for 40 ms, and one
    // of millions would hold it for a second.
    struct File
    {
        ino_t inode;
        std::uint32_t index;
        bool operator<(const File &other) const { return inode < other.inode; }
    };
    constexpr std::ptrdiff_t run = 16384;
    const auto count = static_cast<std::ptrdiff_t>(listing.fileCount());
    std::vector<File> files(listing.fileCount());
    for (std::uint32_t i = 0; i < files.size(); ++i)
        files[i] = {listing.fileInodes[i], i};
    const auto at = [&](std::ptrdiff_t index) { return files.begin() + std::min(index, count); };
    bool going = true;
    for (std::ptrdiff_t start = 0; start < count && going; start += run) {
        std::sort(at(start), at(start + run));
        going = !pace || pace->keepGoingIfDue();
    }
    for (std::ptrdiff_t width = run; width < count && going; width *= 2) {
        for (std::ptrdiff_t start = 0; start + width < count && going; start += 2 * width) {
            std::inplace_merge(at(start), at(start + width), at(start + 2 * width));
            going = !pace || pace->keepGoingIfDue();
        }
    }
    std::vector<std::uint32_t> order(files.size());
    std::transform(files.begin(), files.end(), order.begin(), [](const File &file) { return file.index; });
    return order;
}
