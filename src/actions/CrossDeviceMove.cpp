#include "CrossDeviceMove.h"

#include "FileMover.h"
#include "MoveReasons.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Closes a descriptor at the end of a scope.
struct UniqueFd final
{
    int fd = -1;
    explicit UniqueFd(int d) : fd(d) {}
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { if (fd >= 0) ::close(fd); }
    /// Closes now and reports the close's own failure (write-back errors show here).
    bool close() { const int d = fd; fd = -1; return ::close(d) == 0; }
};

/// Removes the temporary at the end of a scope unless it was put in place.
struct TemporaryName final
{
    QByteArray path;
    bool placed = false;
    ~TemporaryName() { if (!placed && !path.isEmpty()) ::unlink(path.constData()); }
};

bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

bool writeAll(int out, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(out, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

/// One piece of the copy: in-kernel where both file systems allow it, else
/// through a buffer. Returns the bytes copied, 0 at the end, -1 with errno.
ssize_t copyPiece(int in, int out, bool &inKernel, std::array<char, 1 << 20> &buffer)
{
    if (inKernel) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n >= 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS
                       && errno != EOPNOTSUPP && errno != EBADF))
            return n;
        inKernel = false; // nothing was written by the refused call
    }
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n > 0 && !writeAll(out, buffer.data(), n))
        return -1;
    return n;
}

bool copyContents(int in, int out, off_t &copied)
{
    static thread_local std::array<char, 1 << 20> buffer;
    bool inKernel = true;
    for (;;) {
        const ssize_t n = copyPiece(in, out, inKernel, buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        copied += n;
    }
}

/// Copies into the open temporary and makes it the source's twin on disk.
bool fillTemporary(int in, const struct stat &from, UniqueFd &out, const QByteArray &tmp,
                   QString *reason)
{
    off_t copied = 0;
    if (!copyContents(in, out.fd, copied))
        return fail(reason, MoveReasons::system("copy to", tmp, errno));
    const struct timespec times[2] = {from.st_atim, from.st_mtim};
    if (::fchmod(out.fd, from.st_mode & 07777) != 0 || ::futimens(out.fd, times) != 0)
        return fail(reason, MoveReasons::system("set the mode and time of", tmp, errno));
    if (::fsync(out.fd) != 0)
        return fail(reason, MoveReasons::system("flush", tmp, errno));
    struct stat landed;
    if (::fstat(out.fd, &landed) != 0 || landed.st_size != from.st_size || copied != from.st_size)
        return fail(reason, MoveReasons::plain("copy to", tmp,
                                               QStringLiteral("the copy has %1 bytes instead of %2")
                                                   .arg(qint64(landed.st_size))
                                                   .arg(qint64(from.st_size))));
    if (!out.close())
        return fail(reason, MoveReasons::system("close", tmp, errno));
    return true;
}

/// Gives the finished temporary its real name, never replacing a file there.
bool placeWithoutReplacing(TemporaryName &tmp, const QByteArray &target, QString *reason)
{
    int result = ::renameat2(AT_FDCWD, tmp.path.constData(), AT_FDCWD, target.constData(),
                             RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
        result = ::link(tmp.path.constData(), target.constData());
        if (result == 0)
            ::unlink(tmp.path.constData());
    }
    if (result != 0) {
        const int error = errno;
        return fail(reason, error == EEXIST ? MoveReasons::collision(target)
                                            : MoveReasons::system("move into place", target, error));
    }
    tmp.placed = true;
    return true;
}

void flushFolder(const QByteArray &folder)
{
    UniqueFd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0)
        ::fsync(dir.fd);
}

} // namespace

bool crossDeviceMove(const QByteArray &source, const QByteArray &folder,
                     const QByteArray &target, QString *reason)
{
    UniqueFd in(::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat from;
    if (in.fd < 0 || ::fstat(in.fd, &from) != 0)
        return fail(reason, MoveReasons::system("open", source, errno));
    if (!S_ISREG(from.st_mode))
        return fail(reason, MoveReasons::plain("move", source,
                                               QStringLiteral("not a regular file")));
    QByteArray pattern = targetPathFor(folder, QByteArrayLiteral(".dunmarrow-move-XXXXXX"));
    UniqueFd out(::mkostemp(pattern.data(), O_CLOEXEC));
    if (out.fd < 0)
        return fail(reason, MoveReasons::system("create a file in", folder, errno));
    TemporaryName tmp{pattern};
    if (!fillTemporary(in.fd, from, out, tmp.path, reason)
        || !placeWithoutReplacing(tmp, target, reason))
        return false;
    flushFolder(folder);
    ::unlink(source.constData()); // deleted quietly: a failure leaves a second copy, no loss
    return true;
}
