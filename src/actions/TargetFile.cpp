#include "actions/TargetFile.h"

#include "base/UnnamedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

TargetFile::~TargetFile()
{
    if (!m_placed && !m_temporary.isEmpty())
        ::unlinkat(m_folder.get(), m_temporary.constData(), 0);
}

int TargetFile::create(const QByteArray &folder)
{
    m_folder.reset(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!m_folder.valid())
        return errno;
    m_fd.reset(createUnnamedFile(m_folder.get(), 0600, QByteArrayLiteral(".dunmarrow-move-"),
                                 m_temporary));
    return m_fd.valid() ? 0 : errno;
}

int TargetFile::place(const QByteArray &target)
{
    const int error = m_temporary.isEmpty() ? nameUnnamedFile(fd(), AT_FDCWD, target)
                                            : placeNamed(target);
    m_placed = error == 0;
    return error;
}

int TargetFile::placeNamed(const QByteArray &target)
{
    const int folder = m_folder.get();
    const char *from = m_temporary.constData();
    if (::renameat2(folder, from, AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A rename that cannot refuse to replace: a hard link refuses instead.
    if (::linkat(folder, from, AT_FDCWD, target.constData(), 0) != 0)
        return errno;
    ::unlinkat(folder, from, 0);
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
