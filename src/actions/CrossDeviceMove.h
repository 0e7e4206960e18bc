#pragma once

#include "actions/MoveFailure.h"

#include <QByteArray>
#include <sys/stat.h>

/// Both ends of one move: each folder opened once, so that every call acts on
/// the folders that were checked, and the paths only to name things in messages.
struct MoveEnds
{
    int from = -1;      ///< the source's folder, open
    int to = -1;        ///< the chosen folder, open
    QByteArray name;    ///< the file's name, the same in both folders
    QByteArray source;  ///< the source's path
    QByteArray folder;  ///< the chosen folder's path
    QByteArray target;  ///< the path the file gets there
    struct stat checked{}; ///< the file as the move's checks found it

    /// A failure of this move that needs no more than its file and folder.
    MoveFailure failure(MoveFailure::Kind kind) const
    {
        return {.kind = kind, .source = source, .folder = folder};
    }
};

/// Whether the name in the folder holds the file that was checked.
bool holdsCheckedFile(int folder, const QByteArray &name, const struct stat &checked);

/// Moves a regular file or a symbolic link (as a link) to another file system.
/// First makes sure the source can be taken out of its folder and the target
/// has room for the blocks the file really uses. A file is copied with its
/// holes, owner, mode, times and extended attributes into an unnamed file that
/// gets its name only when complete and flushed, never replacing anything.
/// The source goes only once that name is on disk and while the source's
/// name still holds the very file that was copied, unchanged. If the source
/// changed meanwhile, both stay and the failure says so; if it cannot be
/// looked at or removed, the copy is taken back. On every other failure
/// nothing is left in the folder and the source stays.
MoveFailure crossDeviceMove(const MoveEnds &ends);
