#include "base/UnnamedFile.h"

#include "base/OwnTemporaries.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace UnnamedFileTesting {
bool noUnnamedFiles = false;
bool nameThroughProc = false;
} // namespace UnnamedFileTesting

int createUnnamedFile(int folder, mode_t mode, const QByteArray &hiddenPrefix,
                      QByteArray &hiddenName)
{
    hiddenName.clear();
    errno = EOPNOTSUPP; // what a file system without unnamed files answers
    const int fd = UnnamedFileTesting::noUnnamedFiles
                       ? -1
                       : ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    // Only these say that the file system (or kernel) has no unnamed files.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    return OwnTemporaries::createLocked(folder, mode, hiddenPrefix, hiddenName);
}

int nameUnnamedFile(int fd, int folder, const QByteArray &name)
{
    // linkat never replaces a name. Naming the descriptor itself needs a
    // privilege on older kernels; its /proc name works for anyone.
    if (!UnnamedFileTesting::nameThroughProc) {
        if (::linkat(fd, "", folder, name.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM)
            return errno;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
}

int writeFully(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        data += written;
        size -= written;
    }
    return 0;
}
