#include "actions/CrossDeviceMove.h"

#include "actions/FileCopy.h"
#include "actions/MoveHooks.h"
#include "actions/TargetFile.h"
#include "base/SystemError.h"

#include <cerrno>
#include <climits>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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
MoveFailure mayRemove(const MoveEnds &ends, const struct stat &file)
{
    struct stat dir;
    if (::faccessat(ends.from, ".", W_OK | X_OK, AT_EACCESS) != 0 || ::fstat(ends.from, &dir) != 0)
        return {MoveFailure::SystemCall, {errno, "move %1 out of its folder", ends.source}};
    const uid_t me = ::geteuid();
    if ((dir.st_mode & S_ISVTX) && me != 0 && me != file.st_uid && me != dir.st_uid)
        return ends.failure(MoveFailure::SharedFolder);
    return {};
}

/// Whether the target's file system has room for the blocks the file really
/// uses (not its apparent size: holes stay holes).
MoveFailure hasRoom(const MoveEnds &ends, const struct stat &file)
{
    struct statvfs fs;
    if (::fstatvfs(ends.to, &fs) != 0)
        return {}; // unknown: the copy itself will tell
    const auto needed = qint64(file.st_blocks) * 512;
    const auto blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail; // root may use the reserve
    const auto free = qint64(blocks) * qint64(fs.f_frsize);
    if (needed <= free)
        return {};
    return {.kind = MoveFailure::NoRoom, .source = ends.source, .folder = ends.folder, .needed = needed,
            .free = free};
}

/// Fills the unnamed copy and makes it the source's twin on disk.
MoveFailure fillCopy(int in, const struct stat &from, const TargetFile &copy, const MoveEnds &ends)
{
    bool endedEarly = false;
    if (const SystemError error = copyKeepingHoles(in, copy.fd(), from.st_size, ends.target, endedEarly))
        return {MoveFailure::SystemCall, error};
    if (endedEarly)
        return ends.failure(MoveFailure::Changed);
    if (const SystemError error = keepAttributes(in, from, copy.fd(), ends.target))
        return {MoveFailure::SystemCall, error};
    if (::fsync(copy.fd()) != 0)
        return {MoveFailure::SystemCall, {errno, "flush %1", ends.target}};
    return {};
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
MoveFailure removeSource(const MoveEnds &ends, int in, int copy, const struct stat &before,
                         const std::function<bool()> &takeBack)
{
    const auto giveUp = [&](MoveFailure::Kind kind, const SystemError &call) {
        MoveFailure failure = ends.failure(kind);
        failure.call = call;
        failure.copyTakenBack = takeBack();
        return failure;
    };
    if (const SystemError error = flushFolder(ends.to, ends.folder, copy))
        return giveUp(MoveFailure::NotFlushed, error);
    if (MoveHooks::beforeRemoval)
        MoveHooks::beforeRemoval();
    struct stat now;
    if (::fstatat(ends.from, ends.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        if (error == ENOENT && !stillNamed(in))
            return ends.failure(MoveFailure::Vanished);
        return giveUp(MoveFailure::Unchecked, {error, "check %1 before removing it", ends.source});
    }
    if (!unchanged(before, now))
        return ends.failure(MoveFailure::ChangedCopyKept);
    if (::unlinkat(ends.from, ends.name.constData(), 0) == 0)
        return {};
    return giveUp(MoveFailure::NotRemoved, {errno, "remove %1", ends.source});
}

MoveFailure moveRegularFile(const MoveEnds &ends)
{
    // Not blocking: a named pipe put at the path must not hang the move.
    // Not following: a link swapped in for the file, even one to the file
    // itself, would make the copy one of something other than the name holds.
    const UniqueFd in(::openat(ends.from, ends.name.constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.valid() && errno == ELOOP)
        return ends.failure(MoveFailure::Changed);
    struct stat before;
    if (!in.valid() || ::fstat(in.get(), &before) != 0) {
        const int error = errno;
        return {MoveFailure::SystemCall, {error, "open %1", ends.source}};
    }
    if (before.st_dev != ends.checked.st_dev || before.st_ino != ends.checked.st_ino)
        return ends.failure(MoveFailure::Changed);
    if (!S_ISREG(before.st_mode))
        return {.kind = MoveFailure::NotAFile, .source = ends.source, .folder = ends.folder,
                .mode = before.st_mode};
    if (MoveFailure failure = mayRemove(ends, before))
        return failure;
    if (MoveFailure failure = hasRoom(ends, before))
        return failure;
    TargetFile copy;
    if (const SystemError error = copy.create(ends.to, ends.folder))
        return {MoveFailure::SystemCall, error};
    if (MoveFailure failure = fillCopy(in.get(), before, copy, ends))
        return failure;
    if (const SystemError error = copy.place(ends.name))
        return error.code == EEXIST ? ends.failure(MoveFailure::NameTaken)
                                    : MoveFailure{MoveFailure::SystemCall, error};
    return removeSource(ends, in.get(), copy.fd(), before, [&] { return copy.takeBack(ends.name); });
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
MoveFailure moveLink(const MoveEnds &ends, const struct stat &before)
{
    if (MoveFailure failure = mayRemove(ends, before))
        return failure;
    QByteArray value;
    if (const SystemError error = readLink(ends, value))
        return {MoveFailure::SystemCall, error};
    const char *name = ends.name.constData();
    if (::symlinkat(value.constData(), ends.to, name) != 0)
        return errno == EEXIST
                   ? ends.failure(MoveFailure::NameTaken)
                   : MoveFailure{MoveFailure::SystemCall, {errno, "create a link at %1", ends.target}};
    struct stat made{};
    ::fstatat(ends.to, name, &made, AT_SYMLINK_NOFOLLOW);
    (void)::fchownat(ends.to, name, before.st_uid, before.st_gid, AT_SYMLINK_NOFOLLOW);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    (void)::utimensat(ends.to, name, times, AT_SYMLINK_NOFOLLOW);
    const auto takeBack = [&] {
        return holdsCheckedFile(ends.to, ends.name, made) && ::unlinkat(ends.to, name, 0) == 0;
    };
    return removeSource(ends, -1, -1, before, takeBack);
}

} // namespace

bool holdsCheckedFile(int folder, const QByteArray &name, const struct stat &checked)
{
    struct stat now;
    return ::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
           && now.st_dev == checked.st_dev && now.st_ino == checked.st_ino;
}

MoveFailure crossDeviceMove(const MoveEnds &ends)
{
    if (S_ISLNK(ends.checked.st_mode))
        return holdsCheckedFile(ends.from, ends.name, ends.checked) ? moveLink(ends, ends.checked)
                                                                    : ends.failure(MoveFailure::Changed);
    return moveRegularFile(ends);
}
