#include "actions/CrossDeviceMove.h"

#include "actions/FileCopy.h"
#include "actions/FileKind.h"
#include "actions/FileMover.h"
#include "actions/MoveHooks.h"
#include "actions/MoveReasons.h"
#include "actions/TargetFile.h"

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
bool mayRemove(const QByteArray &source, const struct stat &file, QString *reason)
{
    const QByteArray folder = folderOf(source);
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return refuse(reason, MoveReasons::outOfFolder(source, errno));
    struct stat dir;
    if (::stat(folder.constData(), &dir) != 0)
        return refuse(reason, MoveReasons::outOfFolder(source, errno));
    const uid_t me = ::geteuid();
    if ((dir.st_mode & S_ISVTX) && me != 0 && me != file.st_uid && me != dir.st_uid)
        return refuse(reason, MoveReasons::outOfFolder(
                                  source, QStringLiteral("in this shared folder only the owner of the "
                                                         "file or of the folder may remove it")));
    return true;
}

/// Whether the target's file system has room for the blocks the file really
/// uses (not its apparent size: holes stay holes).
bool hasRoom(const QByteArray &source, const struct stat &file, const QByteArray &folder,
             QString *reason)
{
    struct statvfs fs;
    if (::statvfs(folder.constData(), &fs) != 0)
        return true; // unknown: the copy itself will tell
    const auto needed = qint64(file.st_blocks) * 512;
    const auto blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail; // root may use the reserve
    const auto free = qint64(blocks) * qint64(fs.f_frsize);
    if (needed <= free)
        return true;
    return refuse(reason, MoveReasons::noRoom(source, folder, needed, free));
}

void flushFolder(const QByteArray &folder)
{
    const UniqueFd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
}

/// Fills the unnamed copy and makes it the source's twin on disk.
bool fillCopy(int in, const struct stat &from, const TargetFile &copy, const QByteArray &target,
              QString *reason)
{
    if (const int error = copyKeepingHoles(in, copy.fd(), from.st_size))
        return refuse(reason, MoveReasons::system("copy to", target, error));
    if (const int error = keepAttributes(in, from, copy.fd()))
        return refuse(reason, MoveReasons::system("set the mode and times of", target, error));
    if (::fsync(copy.fd()) != 0)
        return refuse(reason, MoveReasons::system("flush", target, errno));
    return true;
}

/// The last step: the source goes only if its path still names the file as
/// it was before the copy began (`before`), and the open source `in` (-1 for
/// a link) is unchanged too. A source that will not go takes its copy back.
bool removeSource(const QByteArray &source, int in, const struct stat &before, const QByteArray &folder,
                  const std::function<bool()> &takeBack, QString *reason)
{
    if (MoveHooks::beforeRemoval)
        MoveHooks::beforeRemoval();
    struct stat after, now;
    const bool same = (in < 0 || (::fstat(in, &after) == 0 && unchanged(before, after)))
                      && ::lstat(source.constData(), &now) == 0 && unchanged(before, now);
    if (!same)
        return refuse(reason, MoveReasons::changed(source, folder));
    if (::unlink(source.constData()) == 0)
        return true;
    const int error = errno;
    return refuse(reason, MoveReasons::notRemoved(source, folder, error, takeBack()));
}

bool moveRegularFile(const QByteArray &source, const QByteArray &folder, const QByteArray &target,
                     QString *reason)
{
    // Not blocking: a named pipe put at the path must not hang the move.
    const UniqueFd in(::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat before;
    if (!in.valid() || ::fstat(in.get(), &before) != 0)
        return refuse(reason, MoveReasons::system("open", source, errno));
    if (!S_ISREG(before.st_mode))
        return refuse(reason, MoveReasons::plain("move", source, notAFileCause(before.st_mode)));
    if (!mayRemove(source, before, reason) || !hasRoom(source, before, folder, reason))
        return false;
    TargetFile copy;
    if (const int error = copy.create(folder))
        return refuse(reason, MoveReasons::system("create a file in", folder, error));
    if (!fillCopy(in.get(), before, copy, target, reason))
        return false;
    if (const int error = copy.place(target))
        return refuse(reason, error == EEXIST ? MoveReasons::collision(target)
                                              : MoveReasons::system("move into place", target, error));
    flushFolder(folder);
    return removeSource(source, in.get(), before, folder, [&] { return copy.takeBack(target); },
                        reason);
}

/// The link's value; empty with errno set when it cannot be read.
QByteArray linkValue(const QByteArray &link)
{
    QByteArray value(PATH_MAX + 1, '\0'); // no link value is longer than PATH_MAX
    const ssize_t n = ::readlink(link.constData(), value.data(), size_t(value.size()));
    if (n <= 0 || n >= value.size()) {
        errno = n < 0 ? errno : ENAMETOOLONG;
        return {};
    }
    value.truncate(n);
    return value;
}

/// A symbolic link is moved as itself: made again with the same value, owner and times.
bool moveLink(const QByteArray &source, const struct stat &before, const QByteArray &folder,
              const QByteArray &target, QString *reason)
{
    if (!mayRemove(source, before, reason))
        return false;
    const QByteArray value = linkValue(source);
    if (value.isEmpty())
        return refuse(reason, MoveReasons::system("read the link", source, errno));
    if (::symlink(value.constData(), target.constData()) != 0)
        return refuse(reason, errno == EEXIST ? MoveReasons::collision(target)
                                              : MoveReasons::system("create a link at", target, errno));
    struct stat made{};
    ::lstat(target.constData(), &made);
    (void)::fchownat(AT_FDCWD, target.constData(), before.st_uid, before.st_gid, AT_SYMLINK_NOFOLLOW);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    (void)::utimensat(AT_FDCWD, target.constData(), times, AT_SYMLINK_NOFOLLOW);
    flushFolder(folder);
    const auto takeBack = [&] {
        struct stat there;
        return ::lstat(target.constData(), &there) == 0 && there.st_dev == made.st_dev
               && there.st_ino == made.st_ino && ::unlink(target.constData()) == 0;
    };
    return removeSource(source, -1, before, folder, takeBack, reason);
}

} // namespace

bool crossDeviceMove(const QByteArray &source, const QByteArray &folder,
                     const QByteArray &target, QString *reason)
{
    struct stat info;
    if (::lstat(source.constData(), &info) != 0)
        return refuse(reason, MoveReasons::system("move", source, errno));
    if (S_ISLNK(info.st_mode))
        return moveLink(source, info, folder, target, reason);
    return moveRegularFile(source, folder, target, reason);
}
