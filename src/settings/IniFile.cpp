#include "settings/IniFile.h"

#include "base/OwnTemporaries.h"
#include "base/UniqueFd.h"
#include "base/UnnamedFile.h"

#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int LockAttempts = 150; ///< 3 s of waiting in all
constexpr int LockPauseMs = 20;
constexpr int ReplacedWhileWaiting = 100;
constexpr int DamagedNames = 1000;

int readToEnd(int fd, QByteArray &bytes)
{
    bytes.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        bytes.append(buffer, got);
    }
}

/// Reads a file from its start to its end; a regular file that ends before
/// its size, as a read that stops early makes it, is an error, since the
/// lines it seems to lack would be lost by the next write.
int readFrom(int fd, QByteArray &bytes)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return errno;
    const int error = readToEnd(fd, bytes);
    return error ? error : S_ISREG(status.st_mode) && bytes.size() != status.st_size ? EIO : 0;
}

} // namespace

int readIniFile(const QByteArray &path, QByteArray &bytes)
{
    bytes.clear();
    const UniqueFd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOENT ? 0 : errno;
    return readFrom(fd.get(), bytes);
}

int IniFileLock::lockAndRead(QByteArray &bytes)
{
    for (int attempt = 0; attempt < ReplacedWhileWaiting; ++attempt) {
        if (const int error = lockOpenFile())
            return error;
        // The lock holds only while the path still names the locked file.
        struct stat locked {}, named {};
        if (::fstat(m_descriptor.get(), &locked) != 0)
            return errno;
        if (::stat(m_path.constData(), &named) != 0 && errno != ENOENT)
            return errno;
        if (named.st_dev == locked.st_dev && named.st_ino == locked.st_ino)
            return readFrom(m_descriptor.get(), bytes);
        m_descriptor.reset();
    }
    return EWOULDBLOCK;
}

int IniFileLock::lockOpenFile()
{
    m_descriptor.reset(::open(m_path.constData(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!m_descriptor.valid())
        return errno;
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
        if (::flock(m_descriptor.get(), LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOLCK)
            return 0; // no such locks here: as good as it gets
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        QThread::msleep(LockPauseMs);
    }
    return EWOULDBLOCK;
}

int keepDamagedCopy(const QByteArray &path, const QByteArray &bytes)
{
    const qsizetype slash = path.lastIndexOf('/');
    const UniqueFd folder(::open(slash < 0 ? "." : slash == 0 ? "/" : path.left(slash).constData(),
                                 O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return errno;
    QByteArray hiddenName;
    UniqueFd fd(createUnnamedFile(folder.get(), S_IRUSR | S_IWUSR, OwnTemporaries::DamagedPrefix, hiddenName));
    int error = !fd.valid() ? errno : writeFully(fd.get(), bytes.constData(), bytes.size());
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    const QByteArray base = path.mid(slash + 1) + ".damaged";
    for (int number = 0; error == 0; ++number) {
        if (number == DamagedNames) {
            error = EEXIST;
            break;
        }
        const int named = nameUnnamedFile(fd.get(), folder.get(), number ? base + '.' + QByteArray::number(number) : base);
        if (named != EEXIST) {
            error = named;
            break;
        }
    }
    if (const int closed = fd.close(); error == 0)
        error = closed; // a lost write may show only here
    if (!hiddenName.isEmpty())
        ::unlinkat(folder.get(), hiddenName.constData(), 0);
    return error;
}
