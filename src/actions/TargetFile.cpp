#include "actions/TargetFile.h"

#include "actions/FileMover.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

TargetFile::~TargetFile()
{
    if (!m_placed && !m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
}

int TargetFile::create(const QByteArray &folder)
{
    m_fd.reset(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (m_fd.valid())
        return 0;
    // These three say that the file system (or kernel) has no unnamed files.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        return createNamed(folder);
    return errno;
}

int TargetFile::createNamed(const QByteArray &folder)
{
    QByteArray pattern = targetPathFor(folder, QByteArrayLiteral(".dunmarrow-move-XXXXXX"));
    m_fd.reset(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!m_fd.valid())
        return errno;
    m_temporary = pattern;
    return 0;
}

int TargetFile::place(const QByteArray &target)
{
    const int error = m_temporary.isEmpty() ? placeUnnamed(target) : placeNamed(target);
    m_placed = error == 0;
    return error;
}

int TargetFile::placeUnnamed(const QByteArray &target) const
{
    // linkat never replaces a name. Naming the descriptor itself needs a
    // privilege on older kernels; its /proc name works for anyone.
    if (::linkat(fd(), "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != ENOENT && errno != EPERM)
        return errno;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd());
    return ::linkat(AT_FDCWD, self, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int TargetFile::placeNamed(const QByteArray &target)
{
    const char *from = m_temporary.constData();
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A rename that cannot refuse to replace: a hard link refuses instead.
    if (::link(from, target.constData()) != 0)
        return errno;
    ::unlink(from);
    return 0;
}

bool TargetFile::takeBack(const QByteArray &target) const
{
    struct stat mine, there;
    if (::fstat(fd(), &mine) != 0 || ::lstat(target.constData(), &there) != 0
        || mine.st_dev != there.st_dev || mine.st_ino != there.st_ino)
        return false;
    return ::unlink(target.constData()) == 0;
}
