#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <sys/types.h>

/// The hidden files this program writes beside a file before that file gets
/// its name: a save's `.dunmarrow-save-<hex>`, a move's `.dunmarrow-move-<hex>`
/// (only where the file system has no unnamed files) and a damaged settings
/// file's `.dunmarrow-damaged-<hex>` (the same). Each is locked (flock) from
/// before it has its name until its writer is done with it, and the system
/// lets go of a lock when its holder dies: so one whose lock is free was left
/// by a writer that was killed, and the next save or move into its folder
/// removes it. Nothing else is ever removed.
class OwnTemporaries final
{
public:
    static constexpr const char *SavePrefix = ".dunmarrow-save-";
    static constexpr const char *MovePrefix = ".dunmarrow-move-";
    static constexpr const char *DamagedPrefix = ".dunmarrow-damaged-";

    /// A name that no file is likely to have yet: the prefix and a random number in hex.
    static QByteArray newName(const QByteArray &prefix);
    /// Whether the name is exactly one that newName makes from one of the prefixes.
    static bool isOwnName(QByteArrayView name);

    /// Takes the writer's lock on an open file without waiting: false only
    /// when another holds it. On a file system without locks it is true: a
    /// cleaner cannot lock the file there either, so it leaves it.
    static bool lock(int fd);
    /// Creates a file under a new hidden name in the open folder, open for
    /// writing and locked before anyone could take it for a leftover; its
    /// name in `name`. The descriptor, or -1 with errno set.
    static int createLocked(int folder, mode_t mode, const QByteArray &prefix, QByteArray &name);

    /// Removes the leftovers in the open folder: regular files of an own
    /// name whose lock is free, but never `keep`, the name that the caller
    /// is about to save or move to. Never fails: what cannot be looked at,
    /// locked or removed stays.
    static void removeLeftovers(int folder, QByteArrayView keep);
    /// The same, at most once per folder in the life of the process: a move
    /// of many files into one folder lists it once, not once per file.
    static void removeLeftoversOnce(int folder, QByteArrayView keep);
};
