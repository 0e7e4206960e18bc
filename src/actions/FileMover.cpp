#include "actions/FileMover.h"

#include "actions/CrossDeviceMove.h"
#include "actions/FileKind.h"
#include "actions/MoveHooks.h"
#include "actions/MoveReasons.h"
#include "actions/OpenedPath.h"
#include "base/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using MoveReasons::refuse;

namespace {

bool existsIn(int folder, const QByteArray &name)
{
    struct stat info;
    return ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

/// A missing folder, or one this user cannot add names to, is the folder's fault.
UniqueFd openTargetFolder(const QByteArray &folder, QString *reason)
{
    UniqueFd to(openFolderPath(folder));
    if (!to.valid() || ::faccessat(to.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        refuse(reason, MoveReasons::intoFolder(folder, errno));
        to.reset(-1);
    }
    return to;
}

/// A rename that failed for a reason of the source's side.
QString renameFailure(const QByteArray &source, int error)
{
    if (error == EACCES || error == EPERM) // the target folder was checked: the source's is closed
        return MoveReasons::outOfFolder(source, error);
    return describe({error, "move %1", source});
}

/// Whether the rename took the file that was checked. Something else swapped
/// in at the source's name between the check and the rename (a folder) goes back.
bool movedTheCheckedFile(const MoveEnds &ends, QString *reason)
{
    const char *name = ends.name.constData();
    struct stat moved;
    if (::fstatat(ends.to, name, &moved, AT_SYMLINK_NOFOLLOW) != 0 // cannot tell: it went as asked
        || (moved.st_dev == ends.checked.st_dev && moved.st_ino == ends.checked.st_ino))
        return true;
    if (::renameat2(ends.to, name, ends.from, name, RENAME_NOREPLACE) == 0)
        return refuse(reason, MoveReasons::changed(ends.source, {}));
    return refuse(reason, MoveReasons::plain("move", ends.source,
                                             QStringLiteral("it changed while it was being moved, and "
                                                            "what took its place is now in %1")
                                                 .arg(QString::fromLocal8Bit(ends.folder))));
}

/// For file systems whose rename cannot refuse to replace: a hard link refuses.
bool linkThenUnlink(const MoveEnds &ends, QString *reason)
{
    const char *name = ends.name.constData();
    if (::linkat(ends.from, name, ends.to, name, 0) != 0) {
        const int error = errno;
        if (error == EEXIST)
            return refuse(reason, MoveReasons::collision(ends.target));
        if (error == EXDEV || error == EPERM || error == ENOTSUP || error == EMLINK)
            return crossDeviceMove(ends, reason);
        return refuse(reason, describe({error, "move %1", ends.source}));
    }
    if (!holdsCheckedFile(ends.to, ends.name, ends.checked)) {
        ::unlinkat(ends.to, name, 0); // a second name of what was swapped in
        return refuse(reason, MoveReasons::changed(ends.source, {}));
    }
    if (::unlinkat(ends.from, name, 0) != 0) {
        const int error = errno;
        ::unlinkat(ends.to, name, 0); // the source name still holds the file
        return refuse(reason, renameFailure(ends.source, error));
    }
    return true;
}

} // namespace

QByteArray targetPathFor(const QByteArray &folder, const QByteArray &source)
{
    const QByteArray name = source.mid(source.lastIndexOf('/') + 1);
    if (folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

bool moveFileInto(const QByteArray &source, const QByteArray &folder, QString *reason)
{
    if (folder.isEmpty() || source.isEmpty() || source.endsWith('/'))
        return refuse(reason, MoveReasons::plain("move", source, QStringLiteral("not a file path")));
    const EntryAt from = openEntry(source);
    MoveEnds ends{from.folder.get(), -1, from.name, source, folder, targetPathFor(folder, source), {}};
    if (!from.folder.valid()
        || ::fstatat(ends.from, ends.name.constData(), &ends.checked, AT_SYMLINK_NOFOLLOW) != 0)
        return refuse(reason, describe({errno, "move %1", source}));
    const UniqueFd to = openTargetFolder(folder, reason);
    if (!to.valid())
        return false;
    ends.to = to.get();
    if (existsIn(ends.to, ends.name)) // early, so a collision never costs a long copy
        return refuse(reason, MoveReasons::collision(ends.target));
    if (const QString cause = notAFileCause(ends.checked.st_mode); !cause.isEmpty())
        return refuse(reason, MoveReasons::plain("move", source, cause));
    if (MoveHooks::afterChecks)
        MoveHooks::afterChecks();
    if (::renameat2(ends.from, ends.name.constData(), ends.to, ends.name.constData(),
                    RENAME_NOREPLACE) == 0)
        return movedTheCheckedFile(ends, reason);
    const int error = errno;
    if (error == EEXIST)
        return refuse(reason, MoveReasons::collision(ends.target));
    if (error == EXDEV)
        return crossDeviceMove(ends, reason);
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP)
        return linkThenUnlink(ends, reason);
    return refuse(reason, renameFailure(source, error));
}
