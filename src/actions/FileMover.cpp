#include "FileMover.h"

#include "CrossDeviceMove.h"
#include "MoveReasons.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

bool exists(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0;
}

/// For file systems whose rename cannot refuse to replace: a hard link refuses.
bool linkThenUnlink(const QByteArray &source, const QByteArray &folder,
                    const QByteArray &target, QString *reason)
{
    if (::link(source.constData(), target.constData()) != 0) {
        const int error = errno;
        if (error == EEXIST)
            return fail(reason, MoveReasons::collision(target));
        if (error == EXDEV || error == EPERM || error == ENOTSUP || error == EMLINK)
            return crossDeviceMove(source, folder, target, reason);
        return fail(reason, MoveReasons::system("move", source, error));
    }
    if (::unlink(source.constData()) != 0) {
        const int error = errno;
        ::unlink(target.constData()); // the source name still holds the file
        return fail(reason, MoveReasons::system("move", source, error));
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

bool moveFileInto(const QByteArray &source, const QByteArray &folder, QString *reason)
{
    const QByteArray target = targetPathFor(folder, source);
    if (folder.isEmpty() || source.isEmpty() || source.endsWith('/'))
        return fail(reason, MoveReasons::plain("move", source, QStringLiteral("not a file path")));
    if (!exists(source))
        return fail(reason, MoveReasons::system("move", source, errno));
    if (exists(target)) // early, so a collision never costs a long copy
        return fail(reason, MoveReasons::collision(target));
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    if (error == EEXIST)
        return fail(reason, MoveReasons::collision(target));
    if (error == EXDEV)
        return crossDeviceMove(source, folder, target, reason);
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP)
        return linkThenUnlink(source, folder, target, reason);
    return fail(reason, MoveReasons::system("move", source, error));
}
