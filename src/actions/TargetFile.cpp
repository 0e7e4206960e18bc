/*
 * Builds a move's copy in the target folder. create makes an unnamed file, or one under a hidden
 * temporary name. place gives it its final name without replacing anything, and takeBack undoes
 * that only while the name still holds this file.
 */
#include "actions/TargetFile.h"

#include "actions/FileMover.h"
#include "base/OwnTemporaries.h"
#include "base/UnnamedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TargetFile::~TargetFile()
{
    // Only a named temporary that never got its final name is removed here; an unnamed file has no
    // name to remove.
    if (!m_placed && !m_temporary.isEmpty())
        ::unlinkat(m_folder, m_temporary.constData(), 0);
}

SystemError TargetFile::create(int folder, const QByteArray &folderPath)
{
    m_folder = folder;
    m_folderPath = folderPath;
    m_fd.reset(createUnnamedFile(m_folder, 0600, OwnTemporaries::MovePrefix, m_temporary));
    return {m_fd.valid() ? 0 : errno, "create a file in %1", m_folderPath};
}

SystemError TargetFile::place(const QByteArray &name)
{
    // An empty temporary name means create got an unnamed file, which is linked in by name;
    // otherwise the temporary is renamed.
    const int error = m_temporary.isEmpty() ? nameUnnamedFile(fd(), m_folder, name)
                                            : placeNamed(name);
    m_placed = error == 0;
    return {error, "move into place %1", targetPathFor(m_folderPath, name)};
}

int TargetFile::placeNamed(const QByteArray &name)
{
    const char *from = m_temporary.constData();
    if (::renameat2(m_folder, from, m_folder, name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only errors saying that the no-replace rename is unsupported fall back to a link; EEXIST and
    // every other error is returned as is.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A rename that cannot refuse to replace: a hard link refuses instead.
    if (::linkat(m_folder, from, m_folder, name.constData(), 0) != 0)
        return errno;
    ::unlinkat(m_folder, from, 0);
    return 0;
}

bool TargetFile::takeBack(const QByteArray &name) const
{
    struct stat mine, there;
    // Comparing the device and inode of the open file with what the name holds now keeps a file
    // swapped in meanwhile from being removed.
    if (::fstat(fd(), &mine) != 0
        || ::fstatat(m_folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0
        || mine.st_dev != there.st_dev || mine.st_ino != there.st_ino)
        return false;
    return ::unlinkat(m_folder, name.constData(), 0) == 0;
}

SystemError flushFolder(int folder, const QByteArray &path, int sameFileSystem)
{
    const UniqueFd readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.valid() && ::fsync(readable.get()) == 0)
        return {};
    const int error = errno;
    // Only access, invalid or read-only errors fall back to syncfs, and only when an open file on
    // the same file system was given.
    if (error != EACCES && error != EINVAL && error != EROFS)
        return {error, "flush the folder %1", path};
    if (sameFileSystem < 0)
        return {error, "flush the folder %1", path};
    return {::syncfs(sameFileSystem) == 0 ? 0 : errno, "flush the file system of %1", path};
}
