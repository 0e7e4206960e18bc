#include "actions/CrossDeviceMove.h"

#include "actions/FileCopy.h"
#include "actions/FileKind.h"
#include "actions/MoveHooks.h"
#include "actions/MoveReasons.h"
#include "actions/TargetFile.h"
#include "base/SystemError.h"

#include <cerrno>
#include <climits>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using MoveReasons::refuse;

namespace {

bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

/// The same file, unchanged: an edit in place moves the change time even when
/// size and modification time are put back.
bool unchanged(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
           && sameTime(a.st_mtim, b.st_mtim) && sameTime(a.st_ctim, b.st_ctim);
}

/// Whether this user may take the name out of its folder; asked before any
/// copy, so that a file that cannot go is never left in two places.
bool mayRemove(const MoveEnds &ends, const struct stat &file, QString *reason)
{
    if (::faccessat(ends.from, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return refuse(reason, MoveReasons::outOfFolder(ends.source, errno));
    struct stat dir;
    if (::fstat(ends.from, &dir) != 0)
        return refuse(reason, MoveReasons::outOfFolder(ends.source, errno));
    const uid_t me = ::geteuid();
    if ((dir.st_mode & S_ISVTX) && me != 0 && me != file.st_uid && me != dir.st_uid)
        return refuse(reason, MoveReasons::outOfFolder(
                                  ends.source, QStringLiteral("in this shared folder only the owner "
                                                              "of the file or of the folder may remove it")));
    return true;
}

/// Whether the target's file system has room for the blocks the file really
/// uses (not its apparent size: holes stay holes).
bool hasRoom(const MoveEnds &ends, const struct stat &file, QString *reason)
{
    struct statvfs fs;
    if (::fstatvfs(ends.to, &fs) != 0)
        return true; // unknown: the copy itself will tell
    const auto needed = qint64(file.st_blocks) * 512;
    const auto blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail; // root may use the reserve
    const auto free = qint64(blocks) * qint64(fs.f_frsize);
    if (needed <= free)
        return true;
    return refuse(reason, MoveReasons::noRoom(ends.source, ends.folder, needed, free));
}

/// Fills the unnamed copy and makes it the source's twin on disk.
bool fillCopy(int in, const struct stat &from, const TargetFile &copy, const MoveEnds &ends,
              QString *reason)
{
    const int copied = copyKeepingHoles(in, copy.fd(), from.st_size);
    if (copied == SourceEndedEarly)
        return refuse(reason, MoveReasons::changed(ends.source, {}));
    if (copied != 0)
        return refuse(reason, describe({copied, "copy to %1", ends.target}));
    if (const int error = keepAttributes(in, from, copy.fd()))
        return refuse(reason, describe({error, "copy the owner, attributes, mode and times to %1", ends.target}));
    if (::fsync(copy.fd()) != 0)
        return refuse(reason, describe({errno, "flush %1", ends.target}));
    return true;
}

/// Whether the open source `in` (-1 for a link) still has a name somewhere:
/// then a copy is not all that is left of it.
bool stillNamed(int in)
{
    struct stat info;
    return in >= 0 && ::fstat(in, &info) == 0 && info.st_nlink > 0;
}

/// The last step, once the copy (`copy`, -1 for a link) has its name: the
/// source (`in`, -1 for a link) goes only when that name is on disk and the
/// source's name still holds the file as it was before the copy began
/// (`before`). Whenever the source stays for a reason other than a change, the
/// copy is taken back, unless it is all that is left of the file.
bool removeSource(const MoveEnds &ends, int in, int copy, const struct stat &before,
                  const std::function<bool()> &takeBack, QString *reason)
{
    if (const int error = flushFolder(ends.to, copy))
        return refuse(reason, MoveReasons::notFlushed(ends.source, ends.folder, error, takeBack()));
    if (MoveHooks::beforeRemoval)
        MoveHooks::beforeRemoval();
    struct stat now;
    if (::fstatat(ends.from, ends.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        if (error == ENOENT && !stillNamed(in))
            return refuse(reason, MoveReasons::vanished(ends.source, ends.folder));
        return refuse(reason, MoveReasons::unchecked(ends.source, ends.folder, error, takeBack()));
    }
    if (!unchanged(before, now))
        return refuse(reason, MoveReasons::changed(ends.source, ends.folder));
    if (::unlinkat(ends.from, ends.name.constData(), 0) == 0)
        return true;
    const int error = errno;
    return refuse(reason, MoveReasons::notRemoved(ends.source, ends.folder, error, takeBack()));
}

bool moveRegularFile(const MoveEnds &ends, QString *reason)
{
    // Not blocking: a named pipe put at the path must not hang the move.
    const UniqueFd in(::openat(ends.from, ends.name.constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat before;
    if (!in.valid() || ::fstat(in.get(), &before) != 0)
        return refuse(reason, describe({errno, "open %1", ends.source}));
    if (before.st_dev != ends.checked.st_dev || before.st_ino != ends.checked.st_ino)
        return refuse(reason, MoveReasons::changed(ends.source, {}));
    if (!S_ISREG(before.st_mode))
        return refuse(reason, MoveReasons::plain("move", ends.source, notAFileCause(before.st_mode)));
    if (!mayRemove(ends, before, reason) || !hasRoom(ends, before, reason))
        return false;
    TargetFile copy;
    if (const int error = copy.create(ends.to))
        return refuse(reason, describe({error, "create a file in %1", ends.folder}));
    if (!fillCopy(in.get(), before, copy, ends, reason))
        return false;
    if (const int error = copy.place(ends.name))
        return refuse(reason, error == EEXIST ? MoveReasons::collision(ends.target)
                                              : describe({error, "move into place %1", ends.target}));
    return removeSource(ends, in.get(), copy.fd(), before,
                        [&] { return copy.takeBack(ends.name); }, reason);
}

/// Reads the link's value; the failure when it cannot be read.
SystemError readLink(const MoveEnds &ends, QByteArray &value)
{
    value.resize(PATH_MAX + 1); // no link value is longer than PATH_MAX
    const ssize_t n = ::readlinkat(ends.from, ends.name.constData(), value.data(), size_t(value.size()));
    if (n <= 0 || n >= value.size()) {
        value.clear();
        return {n < 0 ? errno : ENAMETOOLONG, "read the link %1", ends.source};
    }
    value.truncate(n);
    return {};
}

/// A symbolic link is moved as itself: made again with the same value, owner and times.
bool moveLink(const MoveEnds &ends, const struct stat &before, QString *reason)
{
    if (!mayRemove(ends, before, reason))
        return false;
    QByteArray value;
    if (const SystemError error = readLink(ends, value))
        return refuse(reason, describe(error));
    const char *name = ends.name.constData();
    if (::symlinkat(value.constData(), ends.to, name) != 0)
        return refuse(reason, errno == EEXIST ? MoveReasons::collision(ends.target)
                                              : describe({errno, "create a link at %1", ends.target}));
    struct stat made{};
    ::fstatat(ends.to, name, &made, AT_SYMLINK_NOFOLLOW);
    (void)::fchownat(ends.to, name, before.st_uid, before.st_gid, AT_SYMLINK_NOFOLLOW);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    (void)::utimensat(ends.to, name, times, AT_SYMLINK_NOFOLLOW);
    const auto takeBack = [&] {
        return holdsCheckedFile(ends.to, ends.name, made) && ::unlinkat(ends.to, name, 0) == 0;
    };
    return removeSource(ends, -1, -1, before, takeBack, reason);
}

} // namespace

bool holdsCheckedFile(int folder, const QByteArray &name, const struct stat &checked)
{
    struct stat now;
    return ::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
           && now.st_dev == checked.st_dev && now.st_ino == checked.st_ino;
}

bool crossDeviceMove(const MoveEnds &ends, QString *reason)
{
    if (S_ISLNK(ends.checked.st_mode))
        return holdsCheckedFile(ends.from, ends.name, ends.checked)
                   ? moveLink(ends, ends.checked, reason)
                   : refuse(reason, MoveReasons::changed(ends.source, {}));
    return moveRegularFile(ends, reason);
}
