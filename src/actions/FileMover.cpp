#include "actions/FileMover.h"

#include "actions/CrossDeviceMove.h"
#include "actions/FileKind.h"
#include "actions/MoveHooks.h"
#include "actions/OpenedPath.h"
#include "base/OwnTemporaries.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool existsIn(int folder, const QByteArray &name)
{
    struct stat info;
    return ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

/// A missing folder, or one this user cannot add names to, is the folder's fault.
UniqueFd openTargetFolder(const QByteArray &folder, MoveFailure &failure)
{
    UniqueFd to(openFolderPath(folder));
    if (!to.valid() || ::faccessat(to.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        const int error = errno;
        failure = {MoveFailure::SystemCall, {error, "move files into the folder %1", folder}};
        to.reset(-1);
    }
    return to;
}

/// A rename that failed for a reason of the source's side.
MoveFailure renameFailure(const QByteArray &source, int error)
{
    if (error == EACCES || error == EPERM) // the target folder was checked: the source's is closed
        return {MoveFailure::SystemCall, {error, "move %1 out of its folder", source}};
    return {MoveFailure::SystemCall, {error, "move %1", source}};
}

/// Whether the rename took the file that was checked. Something else swapped
/// in at the source's name between the check and the rename (a folder) goes back.
MoveFailure movedTheCheckedFile(const MoveEnds &ends)
{
    const char *name = ends.name.constData();
    struct stat moved;
    if (::fstatat(ends.to, name, &moved, AT_SYMLINK_NOFOLLOW) != 0 // cannot tell: it went as asked
        || (moved.st_dev == ends.checked.st_dev && moved.st_ino == ends.checked.st_ino))
        return {};
    if (::renameat2(ends.to, name, ends.from, name, RENAME_NOREPLACE) == 0)
        return ends.failure(MoveFailure::Changed);
    return ends.failure(MoveFailure::SwappedIn);
}

/// For file systems whose rename cannot refuse to replace: a hard link refuses.
MoveFailure linkThenUnlink(const MoveEnds &ends)
{
    const char *name = ends.name.constData();
    if (::linkat(ends.from, name, ends.to, name, 0) != 0) {
        const int error = errno;
        if (error == EEXIST)
            return ends.failure(MoveFailure::NameTaken);
        if (error == EXDEV || error == EPERM || error == ENOTSUP || error == EMLINK)
            return crossDeviceMove(ends);
        return {MoveFailure::SystemCall, {error, "move %1", ends.source}};
    }
    if (!holdsCheckedFile(ends.to, ends.name, ends.checked)) {
        ::unlinkat(ends.to, name, 0); // a second name of what was swapped in
        return ends.failure(MoveFailure::Changed);
    }
    if (::unlinkat(ends.from, name, 0) != 0) {
        const int error = errno;
        ::unlinkat(ends.to, name, 0); // the source name still holds the file
        return renameFailure(ends.source, error);
    }
    return {};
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

MoveFailure moveFileInto(const QByteArray &source, const QByteArray &folder)
{
    if (folder.isEmpty() || source.isEmpty() || source.endsWith('/'))
        return {.kind = MoveFailure::NotAPath, .source = source, .folder = folder};
    const EntryAt from = openEntry(source);
    if (!from.folder.valid())
        return {MoveFailure::SystemCall, {from.error, "move %1", source}};
    MoveEnds ends{from.folder.get(), -1, from.name, source, folder, targetPathFor(folder, source), {}};
    if (::fstatat(ends.from, ends.name.constData(), &ends.checked, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        return {MoveFailure::SystemCall, {error, "move %1", source}};
    }
    MoveFailure failure;
    const UniqueFd to = openTargetFolder(folder, failure);
    if (!to.valid())
        return failure;
    ends.to = to.get();
    // What a killed save or move left here goes before this move adds to it.
    OwnTemporaries::removeLeftoversOnce(ends.to, ends.name);
    if (existsIn(ends.to, ends.name)) // early, so a collision never costs a long copy
        return ends.failure(MoveFailure::NameTaken);
    if (!isFileOrLink(ends.checked.st_mode))
        return {.kind = MoveFailure::NotAFile, .source = source, .folder = folder,
                .mode = ends.checked.st_mode};
    if (MoveHooks::afterChecks)
        MoveHooks::afterChecks();
    if (::renameat2(ends.from, ends.name.constData(), ends.to, ends.name.constData(),
                    RENAME_NOREPLACE) == 0)
        return movedTheCheckedFile(ends);
    const int error = errno;
    if (error == EEXIST)
        return ends.failure(MoveFailure::NameTaken);
    if (error == EXDEV)
        return crossDeviceMove(ends);
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP)
        return linkThenUnlink(ends);
    return renameFailure(source, error);
}
