#include "base/FileSave.h"

#include "base/FileOwnership.h"
#include "base/UnnamedFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int LinkHopsAllowed = 40;
constexpr int NameAttempts = 100;

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

/// The path with its symbolic links followed, also one that names no file
/// yet, and the status of what it names (all zero when nothing). Empty, with
/// error set, when a link cannot be read, the links loop, or the path cannot
/// be looked at: taking it for the file then could replace a link.
QByteArray followLinks(QByteArray path, struct stat &status, int &error)
{
    for (int hop = 0; hop < LinkHopsAllowed; ++hop) {
        if (::lstat(path.constData(), &status) != 0) {
            error = errno;
            status = {};
            return error == ENOENT ? path : QByteArray();
        }
        if (!S_ISLNK(status.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.constData(), target, sizeof target);
        if (length <= 0 || length == sizeof target) {
            error = length < 0 ? errno : length == 0 ? ENOENT : ENAMETOOLONG;
            return {};
        }
        const QByteArray next(target, length);
        path = next.startsWith('/') ? next : folderOf(path) + '/' + next;
    }
    error = ELOOP;
    return {};
}

const QByteArray HiddenPrefix = QByteArrayLiteral(".dunmarrow-save-");

/// In a shared folder (sticky, as /tmp is) only the owner of the file or of
/// the folder, or root, may take the file's name away by rename.
bool mayReplaceIn(const struct stat &folder, const struct stat &file)
{
    const uid_t self = ::geteuid();
    return !(folder.st_mode & S_ISVTX) || self == 0 || self == file.st_uid || self == folder.st_uid;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// Closes a written file, whose close may report a lost write. errno tells why on failure.
bool closeChecked(UniqueFd &file)
{
    const int error = file.close();
    errno = error;
    return error == 0;
}

} // namespace

FileSave::FileSave(QByteArray path) : m_path(std::move(path)) {}

FileSave::~FileSave()
{
    discard();
}

bool FileSave::open()
{
    discard();
    m_inPlace = m_replacing = false;
    m_written = 0;
    int error = 0;
    struct stat existing {};
    m_target = followLinks(m_path, existing, error);
    if (m_target.isEmpty())
        return fail(error);
    if (existing.st_mode == 0)
        return openReplacement(nullptr) || fail(errno);
    if (!S_ISREG(existing.st_mode) || existing.st_nlink != 1)
        return openInPlace();
    // A read-only file says "do not change me"; replacing it would overrule that.
    if (::faccessat(AT_FDCWD, m_target.constData(), W_OK, AT_EACCESS) != 0)
        return fail(errno);
    if (openReplacement(&existing))
        return true;
    // A folder that takes no new file still lets its writable file be
    // rewritten, and so does a shared folder where only the owner may replace.
    return errno == EACCES || errno == EPERM ? openInPlace() : fail(errno);
}

bool FileSave::openInPlace()
{
    // O_NONBLOCK: a FIFO without a reader is refused at once instead of hanging.
    m_descriptor.reset(::open(m_target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!m_descriptor.valid())
        return fail(errno);
    struct stat status {};
    const int fd = m_descriptor.get();
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        discard();
        return fail(error);
    }
    m_regular = S_ISREG(status.st_mode);
    m_inPlace = true;
    return true;
}

// errno tells why on failure.
bool FileSave::openReplacement(const struct stat *existing)
{
    m_folder.reset(::open(folderOf(m_target).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!m_folder.valid())
        return false;
    if (existing && !openReplaced(*existing))
        return false;
    // The final mode is set once the owner is settled; until then only ours.
    const mode_t mode = existing ? S_IRUSR | S_IWUSR : 0666;
    m_descriptor.reset(createUnnamedFile(m_folder.get(), mode, HiddenPrefix, m_temporaryName));
    if (!m_descriptor.valid()) {
        const int error = errno;
        discard();
        errno = error;
        return false;
    }
    m_regular = true;
    m_replacing = existing != nullptr;
    return true;
}

// The file to be replaced, held open for its attributes: the very one that
// open() examined. errno tells why on failure (EPERM: not ours to replace).
bool FileSave::openReplaced(const struct stat &existing)
{
    struct stat folder {};
    m_replacedFile.reset(::openat(m_folder.get(), nameOf(m_target).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!m_replacedFile.valid() || ::fstat(m_replacedFile.get(), &m_replaced) != 0
        || ::fstat(m_folder.get(), &folder) != 0) {
        const int error = errno;
        discard();
        errno = error;
        return false;
    }
    errno = !sameFile(m_replaced, existing) ? EAGAIN : !mayReplaceIn(folder, m_replaced) ? EPERM : 0;
    if (errno == 0)
        return true;
    const int error = errno;
    discard();
    errno = error;
    return false;
}

bool FileSave::write(const char *data, qsizetype size)
{
    if (!m_descriptor.valid())
        return fail(EBADF);
    if (const int error = writeFully(m_descriptor.get(), data, size))
        return fail(error);
    m_written += size;
    return true;
}

bool FileSave::commit()
{
    if (!m_descriptor.valid())
        return fail(EBADF);
    const bool done = m_inPlace ? commitInPlace() : commitReplacement();
    const int error = errno;
    discard();
    return done || fail(error);
}

// errno tells why on failure.
bool FileSave::commitInPlace()
{
    // Cut only now: until the last byte is written the earlier tail is still there.
    if (m_regular && (::ftruncate(m_descriptor.get(), m_written) != 0 || ::fdatasync(m_descriptor.get()) != 0))
        return false;
    return closeChecked(m_descriptor);
}

// errno tells why on failure.
bool FileSave::commitReplacement()
{
    if (!keepOwnerAndMode() || ::fsync(m_descriptor.get()) != 0 || !nameTheTemporary())
        return false;
    // A file system may report a lost write only when the file is closed.
    if (!closeChecked(m_descriptor))
        return false;
    if (::renameat(m_folder.get(), m_temporaryName.constData(), m_folder.get(), nameOf(m_target).constData()) != 0)
        return false;
    m_temporaryName.clear(); // that name is gone: the file holds the target's now
    return syncFolder();
}

// The rename itself on disk. errno tells why on failure; a folder that we may
// not read, or whose file system cannot say, still holds the new name.
bool FileSave::syncFolder()
{
    UniqueFd folder(::openat(m_folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return errno == EACCES;
    const bool synced = ::fsync(folder.get()) == 0 || errno == EINVAL;
    const int error = errno;
    folder.reset();
    errno = error;
    return synced;
}

// errno tells why on failure.
bool FileSave::keepOwnerAndMode()
{
    if (!m_replacing)
        return true;
    if (const int error = copyOwnerAndMode(m_replacedFile.get(), m_replaced, m_descriptor.get())) {
        errno = error;
        return false;
    }
    return true;
}

// errno tells why on failure.
bool FileSave::nameTheTemporary()
{
    if (!m_temporaryName.isEmpty())
        return true;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QByteArray name = hiddenFileName(HiddenPrefix);
        const int error = nameUnnamedFile(m_descriptor.get(), m_folder.get(), name);
        if (error == 0)
            m_temporaryName = name;
        if (error != EEXIST) {
            errno = error;
            return error == 0;
        }
    }
    errno = EEXIST;
    return false;
}

void FileSave::discard()
{
    m_descriptor.reset();
    if (!m_temporaryName.isEmpty())
        ::unlinkat(m_folder.get(), m_temporaryName.constData(), 0);
    m_temporaryName.clear();
    m_folder.reset();
    m_replacedFile.reset();
}

bool FileSave::fail(int error)
{
    m_error = QString::fromLocal8Bit(std::strerror(error));
    return false;
}
