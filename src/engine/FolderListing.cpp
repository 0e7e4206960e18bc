#include "engine/FolderListing.h"

#include "engine/MountCrossing.h"
#include "engine/SharedSizes.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

FileSize queryFileSize(int directory, const char *name)
{
    // fstatat measured a little cheaper than statx asking for the size alone.
    struct stat status {};
    FileSize size;
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
        size.error = errno;
        return size;
    }
    size.regular = S_ISREG(status.st_mode);
    size.bytes = static_cast<std::uint64_t>(status.st_size);
    return size;
}

void listNames(const std::string &names, std::vector<const char *> &pointers)
{
    pointers.clear();
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1)
        pointers.push_back(names.c_str() + at);
}

void FolderListing::reset()
{
    descriptor.reset();
    openError = 0;
    listError = 0;
    files.clear();
    subfolders.clear();
    untyped.clear();
    sizes.clear();
    sizesRead = false;
    cutShort = false;
    notEntered = false;
    serial = 0;
}

void FolderListing::trim(std::size_t keep)
{
    if (files.capacity() > keep)
        files.shrink_to_fit();
    if (subfolders.capacity() > keep)
        subfolders.shrink_to_fit();
    if (sizes.capacity() * sizeof(FileSize) > keep)
        sizes.shrink_to_fit();
}

FolderReader::FolderReader()
    : m_share(std::make_unique<SharedSizes>())
{
}

FolderReader::~FolderReader() = default;

void FolderReader::read(int parent, const char *name, bool withSizes, FolderListing &listing,
                        const ReadLimits &limits)
{
    listing.reset();
    bool crossedMount = false;
    UniqueFd descriptor(openSubfolder(parent, name, crossedMount));
    if (!descriptor.valid()) {
        listing.openError = errno;
        return;
    }
    if (crossedMount
        && (onKernelFileSystem(descriptor.get())
            || (limits.sameFileSystem && onOtherFileSystem(descriptor.get(), parent)))) {
        listing.notEntered = true;
        return;
    }
    readThrough(descriptor.get(), false, withSizes, listing, limits);
    if (!listing.cutShort)
        listing.descriptor = std::move(descriptor); // a listing cut short is of no use: closed with its scope
}

void FolderReader::readOpen(int descriptor, bool rewind, bool withSizes, FolderListing &listing,
                            const ReadLimits &limits)
{
    listing.reset();
    readThrough(descriptor, rewind, withSizes, listing, limits);
}

void FolderReader::readThrough(int directory, bool rewind, bool withSizes, FolderListing &listing,
                               const ReadLimits &limits)
{
    m_sleptForHelpers = 0;
    m_reader.start(directory, rewind);
    if (!list(directory, listing, limits) || (withSizes && !querySizes(directory, listing, limits)))
        listing.cutShort = true;
}

bool FolderReader::list(int directory, FolderListing &listing, const ReadLimits &limits)
{
    DirectoryEntry entry;
    std::size_t entries = 0;
    std::size_t work = 0; // since the last offer of a yield, in listed entries
    while (m_reader.next(entry)) {
        work += 1;
        if (entry.type == DT_REG) {
            listing.files.append(entry.name).push_back('\0');
        } else if (entry.type == DT_DIR) {
            listing.subfolders.append(entry.name).push_back('\0');
        } else if (entry.type == DT_UNKNOWN) {
            classifyUnknown(directory, listing, entry.name.data());
            work += entriesPerPace / sizesPerPace; // a type query costs as much as a size query
        }
        // Counted as if every entry were a file with its size: the most it can take.
        if (listing.files.size() + listing.subfolders.size() + ++entries * sizeof(FileSize) > limits.maxBytes
            || (limits.cancel && limits.cancel->load(std::memory_order_relaxed)))
            return false;
        if (limits.pace && work >= entriesPerPace) {
            work = 0;
            if (!limits.pace->keepGoing())
                return false;
        }
    }
    listing.listError = m_reader.error();
    return true;
}

bool FolderReader::querySizes(int directory, FolderListing &listing, const ReadLimits &limits)
{
    listNames(listing.files, m_names);
    listing.sizesRead = true;
    if (m_names.size() >= limits.shareFrom) {
        const bool complete = m_share->query(directory, m_names, listing.sizes, limits.cancel, limits.pace);
        m_sleptForHelpers = m_share->sleptForHelpers();
        return complete;
    }
    listing.sizes.resize(m_names.size());
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (limits.cancel && limits.cancel->load(std::memory_order_relaxed))
            return false;
        if (limits.pace && i % sizesPerPace == 0 && i > 0 && !limits.pace->keepGoing())
            return false;
        listing.sizes[i] = queryFileSize(directory, m_names[i]);
    }
    return true;
}

void FolderReader::classifyUnknown(int directory, FolderListing &listing, const char *name)
{
    // Only where the file system leaves the type open does the listing cost a
    // type query. One that fails is asked once more before the entry, which
    // may be a file or a whole tree, is given up; one that went away is no loss.
    struct stat status {};
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0
        && (errno == ENOENT || ::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)) {
        const int error = errno;
        if (error != ENOENT)
            listing.untyped.push_back({name, error});
        return;
    }
    if (S_ISREG(status.st_mode))
        listing.files.append(name).push_back('\0');
    else if (S_ISDIR(status.st_mode))
        listing.subfolders.append(name).push_back('\0');
}
