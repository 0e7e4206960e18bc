#pragma once

#include "base/UniqueFd.h"
#include "engine/FolderListing.h"
#include "engine/MountTable.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

/// An open folder, shared by the walk and every read asked below it: the
/// descriptor closes when the last of them lets go.
struct PinnedFolder
{
    UniqueFd descriptor;
    MountInfo mount;   ///< whether a call into it returns: who may read it
};
using FolderPin = std::shared_ptr<const PinnedFolder>;

/// One folder read asked of the queue: open `name` below `parent` (an empty
/// name: `parent` itself, from its first entry), list it, and query its
/// files' sizes. Its results are the asker's once it is done.
struct FolderRead
{
    enum class Stage { Waiting, Listing, Sizing, Done, Dropped };

    // What is asked.
    FolderPin parent;
    std::string name;
    /// Its place in the walk's order: the index of each folder on the way down.
    std::vector<std::uint32_t> place;
    ino_t inode = 0;           ///< as its parent's listing gives it: roughly where it lies on the disk
    std::uint64_t firstBlock = 0; ///< where its entries begin on the disk, in 4 KiB blocks (0: not known)
    bool listWanted = true;    ///< false: only opened (a folder above the walk, reopened)
    bool sizesWanted = true;
    bool readAhead = false;    ///< asked before the walk needs it: too large a listing is given up
    bool sameFileSystem = false;

    // What was read.
    FolderPin folder;          ///< the folder opened; given back once a folder read ahead needs it no more
    dev_t folderDevice = 0;    ///< what was opened, to tell it again when it is reopened by name
    ino_t folderInode = 0;
    int openError = 0;
    bool notEntered = false;   ///< a mount the walk does not enter: neither read nor held
    std::atomic<bool> cutShort{false}; ///< stopped, cancelled or too large: of no use
    FolderListing listing;
    /// Reads of its first sub-folders, asked as soon as it was listed (some
    /// may since have given way to nearer ones: asked again when awaited).
    std::vector<std::shared_ptr<FolderRead>> subfolderReads;

    // The queue's, under its lock.
    Stage stage = Stage::Waiting;
    std::uint64_t generation = 0;
    bool workerOnly = false;   ///< it crosses into another mount: not on the walk's thread
    bool awaited = false;
    std::vector<std::uint32_t> order; ///< files in the order their pieces query them
    bool inListingOrder = false;      ///< `order` is the listing's own: pieces done in turn give the first files
    std::size_t piecesTaken = 0;
    std::vector<bool> pieceIsDone;
    std::size_t piecesInTurn = 0; ///< the first pieces, all done (all of them: the sizes are in)
    std::size_t pieceSize = 512;  ///< files per piece of its sizes, set as it is listed
    bool holdsDescriptor = false; ///< counted among the descriptors held ahead
    std::size_t heldBytes = 0;    ///< counted among the bytes held ahead
    std::atomic<bool> cancel{false};

    /// Whether the walk's thread may carry it out: a call into its folder returns.
    bool trusted() const { return !workerOnly && parent->mount.trusted(); }
};
using FolderReadPtr = std::shared_ptr<FolderRead>;

/// A listing read ahead is given up past this (the walk reads that folder itself).
inline constexpr std::size_t listingBytesAtMost = 2 * 1024 * 1024;

/// Opens and lists a read's folder, and queries its sizes when they are no
/// more than a piece, in the disk's order with `diskOrder`. False when the
/// walk's thread (`onWalk`) met another mount, which only a worker may open.
bool readFolder(FolderRead &read, ReadPace *pace, bool onWalk, bool diskOrder);

/// Reads of a folder's first `most` sub-folders, which the walk enters next.
/// Given the sweep's `blocksPerInode` (asked once: 0 until then), each is
/// placed where its entries begin on the disk.
std::vector<FolderReadPtr> subfolderReadsOf(const FolderRead &read, std::size_t most,
                                            std::atomic<std::uint64_t> *blocksPerInode);

/// Orders a large folder's files for its pieces of sizes: in the disk's
/// order where its listing read from a disk (`fromDisk`), else the listing's.
void orderPieces(FolderRead &read, bool fromDisk, ReadPace *pace);
/// Queries the sizes of piece `piece` of a read's files; false when cut short.
bool readSizePiece(FolderRead &read, std::size_t piece, ReadPace *pace);
