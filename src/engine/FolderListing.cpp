#include "engine/FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// Each listing call fills at most this much: on a cold disk, the more it
// asks for, the longer one call waits.
constexpr std::size_t listingCallBytes = 32 * 1024;

void append(std::string &names, std::vector<ino_t> &inodes, const char *name, ino_t inode)
{
    names.append(name).push_back('\0');
    inodes.push_back(inode);
}
/// Only where the file system leaves the type open does the listing cost a
/// type query. One that fails is asked once more before the entry, which may
/// be a file or a whole tree, is given up; one that went away is no loss.
unsigned char typeOf(int directory, const char *name, FolderListing &listing)
{
    struct stat status {};
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0
        && (errno == ENOENT || ::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)) {
        if (errno != ENOENT)
            listing.untyped.push_back({name, errno});
        return DT_UNKNOWN;
    }
    return S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_UNKNOWN;
}

} // namespace

FileSize queryFileSize(int directory, const char *name)
{
    // fstatat measured a little cheaper than statx asking for the size alone.
    struct stat status {};
    FileSize size;
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0
        && (errno == ENOENT || ::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)) {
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

bool ReadLimits::giveUp(std::size_t &work, std::size_t per) const
{
    if (cancel && cancel->load(std::memory_order_relaxed))
        return true;
    if (!pace || ++work < per)
        return false;
    work = 0;
    return !pace->keepGoing();
}

void FolderListing::reset()
{
    descriptor.reset();
    mount = {};
    device = 0;
    inode = 0;
    openError = 0;
    listError = 0;
    files.clear();
    fileInodes.clear();
    subfolders.clear();
    subfolderInodes.clear();
    untyped.clear();
    sizes.clear();
    sizesRead = false;
    cutShort = false;
    notEntered = false;
}

std::size_t FolderListing::bytes() const
{
    return files.size() + subfolders.size() + (fileInodes.size() + subfolderInodes.size()) * sizeof(ino_t)
           + sizes.size() * sizeof(FileSize) + untyped.size() * sizeof(UntypedEntry);
}

bool listFolder(int directory, FolderListing &listing, const ReadLimits &limits)
{
    thread_local std::vector<char> buffer(listingCallBytes);
    std::size_t work = 0;
    bool retried = false;
    for (;;) {
        const ssize_t got = ::getdents64(directory, buffer.data(), buffer.size());
        // A call that fails leaves the directory's offset where it was, so one
        // more tells a passing fault from a listing that really stops short.
        if (got < 0 && (errno == EINTR || !std::exchange(retried, true)))
            continue;
        if (got <= 0) {
            listing.listError = got < 0 ? errno : 0;
            return true;
        }
        retried = false;
        for (std::size_t at = 0; at < std::size_t(got);) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer.data() + at);
            at += entry->d_reclen;
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            const unsigned char type = entry->d_type == DT_UNKNOWN ? typeOf(directory, name, listing) : entry->d_type;
            work += entry->d_type == DT_UNKNOWN ? entriesPerPace / sizesPerPace : 0;
            if (type == DT_REG)
                append(listing.files, listing.fileInodes, name, entry->d_ino);
            else if (type == DT_DIR)
                append(listing.subfolders, listing.subfolderInodes, name, entry->d_ino);
            if (listing.bytes() + listing.fileInodes.size() * sizeof(FileSize) > limits.maxBytes
                || limits.giveUp(work, entriesPerPace))
                return false;
        }
    }
}

bool querySizes(int directory, const std::vector<const char *> &names, const std::vector<std::uint32_t> &order,
                std::vector<FileSize> &sizes, const ReadLimits &limits)
{
    sizes.resize(names.size());
    std::size_t work = 0;
    for (const std::uint32_t i : order) {
        if (limits.giveUp(work, sizesPerPace))
            return false;
        sizes[i] = queryFileSize(directory, names[i]);
    }
    return true;
}

std::vector<std::uint32_t> inodeOrder(const std::vector<ino_t> &inodes)
{
    std::vector<std::uint32_t> order(inodes.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return inodes[a] < inodes[b]; });
    return order;
}
