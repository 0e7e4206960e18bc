#include "actions/FileMover.h"

#include "actions/CrossDeviceMove.h"
#include "actions/FileKind.h"
#include "actions/MoveReasons.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using MoveReasons::refuse;

namespace {

bool exists(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0;
}

/// A missing folder, or one this user cannot add names to, is the folder's fault.
bool takesFiles(const QByteArray &folder, QString *reason)
{
    struct stat info;
    if (::stat(folder.constData(), &info) != 0)
        return refuse(reason, MoveReasons::intoFolder(folder, errno));
    if (!S_ISDIR(info.st_mode))
        return refuse(reason, MoveReasons::intoFolder(folder, ENOTDIR));
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return refuse(reason, MoveReasons::intoFolder(folder, errno));
    return true;
}

/// A rename that failed for a reason of the source's side.
QString renameFailure(const QByteArray &source, int error)
{
    if (error == EACCES || error == EPERM) // the target folder was checked: the source's is closed
        return MoveReasons::outOfFolder(source, error);
    return MoveReasons::system("move", source, error);
}

/// For file systems whose rename cannot refuse to replace: a hard link refuses.
bool linkThenUnlink(const QByteArray &source, const QByteArray &folder,
                    const QByteArray &target, QString *reason)
{
    if (::link(source.constData(), target.constData()) != 0) {
        const int error = errno;
        if (error == EEXIST)
            return refuse(reason, MoveReasons::collision(target));
        if (error == EXDEV || error == EPERM || error == ENOTSUP || error == EMLINK)
            return crossDeviceMove(source, folder, target, reason);
        return refuse(reason, MoveReasons::system("move", source, error));
    }
    if (::unlink(source.constData()) != 0) {
        const int error = errno;
        ::unlink(target.constData()); // the source name still holds the file
        return refuse(reason, renameFailure(source, error));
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
    const QByteArray target = targetPathFor(folder, source);
    if (folder.isEmpty() || source.isEmpty() || source.endsWith('/'))
        return refuse(reason, MoveReasons::plain("move", source, QStringLiteral("not a file path")));
    if (!exists(source))
        return refuse(reason, MoveReasons::system("move", source, errno));
    if (!takesFiles(folder, reason))
        return false;
    if (exists(target)) // early, so a collision never costs a long copy
        return refuse(reason, MoveReasons::collision(target));
    // Looked at just before the rename, which would take a whole folder along.
    if (const QString cause = notAFileCause(source); !cause.isEmpty())
        return refuse(reason, MoveReasons::plain("move", source, cause));
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    if (error == EEXIST)
        return refuse(reason, MoveReasons::collision(target));
    if (error == EXDEV)
        return crossDeviceMove(source, folder, target, reason);
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP)
        return linkThenUnlink(source, folder, target, reason);
    return refuse(reason, renameFailure(source, error));
}
