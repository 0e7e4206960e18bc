#include "engine/FolderRead.h"

#include "engine/MountCrossing.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <numeric>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

bool readFolder(FolderRead &read, ReadPace *pace, bool onWalk, bool diskOrder)
{
    const PinnedFolder &parent = *read.parent;
    bool crossed = false;
    UniqueFd descriptor(read.name.empty()
                            ? ::fcntl(parent.descriptor.get(), F_DUPFD_CLOEXEC, 0)
                            : openSubfolder(parent.descriptor.get(), read.name.c_str(), !onWalk, crossed));
    if (!descriptor.valid()) {
        if (onWalk && crossed)
            return false;
        read.openError = errno;
        return true;
    }
    auto folder = std::make_shared<PinnedFolder>();
    struct stat status {};
    // What it is, to tell it again if reopened: asked here only where the walk may not ask later.
    const bool identify = crossed || !parent.mount.trusted() || !read.listWanted;
    if (identify && ::fstat(descriptor.get(), &status) == 0) {
        read.folderDevice = status.st_dev;
        read.folderInode = status.st_ino;
    }
    folder->mount = crossed ? mountOf(descriptor.get()) : parent.mount;
    if (crossed
        && (folder->mount.kind == MountInfo::Kind::Kernel
            || (read.sameFileSystem && folder->mount.device != parent.mount.device))) {
        read.notEntered = true;
        return true;
    }
    folder->descriptor = std::move(descriptor);
    const int directory = folder->descriptor.get();
    read.folder = std::move(folder);
    if (!read.listWanted)
        return true;
    const ReadLimits limits{&read.cancel, read.readAhead ? listingBytesAtMost : SIZE_MAX, pace};
    FolderListing &listing = read.listing;
    // The open may have waited for a disk: a yield is offered before the listing waits again.
    bool complete = (!pace || pace->keepGoingIfDue()) && listFolder(directory, read.name.empty(), listing, limits);
    if (complete && read.sizesWanted) {
        listing.sizes.resize(listing.fileCount());
        listing.sizesRead = true;
        // In the disk's order where reads wait for it; a large folder's are left to pieces.
        if (listing.fileCount() <= read.pieceSize) {
            if (diskOrder) {
                read.order = inodeOrder(listing, pace);
                complete = !pace || !pace->stopped();
            }
            if (complete)
                complete = querySizes(directory, listing, read.order.empty() ? nullptr : read.order.data(),
                                      listing.fileCount(), limits);
        }
    }
    if (!complete) {
        read.cutShort = true;
        read.folder.reset();
    }
    return true;
}

void orderPieces(FolderRead &read, bool fromDisk, ReadPace *pace)
{
    const FolderListing &listing = read.listing;
    if (!read.folder || !listing.sizesRead || listing.fileCount() <= read.pieceSize)
        return;
    read.inListingOrder = !fromDisk;
    if (!fromDisk) {
        read.order.resize(listing.fileCount());
        std::iota(read.order.begin(), read.order.end(), 0);
        return;
    }
    read.order = inodeOrder(listing, pace);
    if (pace && pace->stopped()) {
        read.cutShort = true;
        read.folder.reset();
    }
}

bool readSizePiece(FolderRead &read, std::size_t piece, ReadPace *pace)
{
    const std::size_t begin = piece * read.pieceSize;
    const std::size_t count = std::min(read.pieceSize, read.order.size() - begin);
    // Through a descriptor of its own where that costs no round trip:
    // threads sharing one contend for its count of users at every query.
    const int shared = read.folder->descriptor.get();
    const UniqueFd own(read.trusted() ? ::openat(shared, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
    return querySizes(own.valid() ? own.get() : shared, read.listing, read.order.data() + begin, count,
                      {&read.cancel, SIZE_MAX, pace});
}

namespace {

/// Where the entries of the sub-folder `name` of `parent` begin on the
/// disk, in 4 KiB blocks; 0 where the file system does not tell.
std::uint64_t firstBlockOf(int parent, const char *name)
{
    bool crossed = false;
    const UniqueFd folder(openSubfolder(parent, name, false, crossed));
    if (!folder.valid())
        return 0;
    // Room for the first extent only: where the folder begins is enough to order reads by.
    alignas(fiemap) unsigned char request[sizeof(fiemap) + sizeof(fiemap_extent)]{};
    auto *map = reinterpret_cast<fiemap *>(request);
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = 1;
    if (::ioctl(folder.get(), FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0
        || (map->fm_extents[0].fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DATA_INLINE)))
        return 0;
    return map->fm_extents[0].fe_physical >> 12;
}

/// Blocks of 4 KiB per inode on the file system of `folder` (at least 1):
/// an inode number times this is roughly where that inode's folder lies.
std::uint64_t blocksPerInodeOf(int folder)
{
    struct statfs status {};
    if (::fstatfs(folder, &status) != 0 || status.f_files == 0)
        return 1;
    return std::max<std::uint64_t>(1, std::uint64_t(status.f_blocks) * status.f_bsize / 4096 / status.f_files);
}

} // namespace

std::vector<FolderReadPtr> subfolderReadsOf(const FolderRead &read, std::size_t most,
                                            std::atomic<std::uint64_t> *blocksPerInode)
{
    std::vector<FolderReadPtr> reads;
    if (!read.folder || !read.listWanted)
        return reads;
    const int folder = read.folder->descriptor.get();
    if (blocksPerInode && blocksPerInode->load(std::memory_order_relaxed) == 0)
        blocksPerInode->store(blocksPerInodeOf(folder), std::memory_order_relaxed);
    const std::string &names = read.listing.subfolders;
    for (std::size_t at = 0; at < names.size() && reads.size() < most;) {
        auto sub = std::make_shared<FolderRead>();
        sub->parent = read.folder;
        sub->name.assign(names.c_str() + at);
        sub->place = read.place;
        sub->place.push_back(std::uint32_t(reads.size()));
        sub->inode = read.listing.subfolderInodes[reads.size()];
        sub->firstBlock = blocksPerInode ? firstBlockOf(folder, sub->name.c_str()) : 0;
        sub->sizesWanted = read.sizesWanted;
        sub->readAhead = true;
        sub->sameFileSystem = read.sameFileSystem;
        at += sub->name.size() + 1;
        reads.push_back(std::move(sub));
    }
    return reads;
}
