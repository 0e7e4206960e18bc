#include "base/FileSave.h"

#include "base/FileOwnership.h"
#include "base/OwnTemporaries.h"
#include "base/UnnamedFile.h"

#include <cerrno>
#include <climits>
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

const char *const OpenAction = "open %1 for writing";
const char *const WriteAction = "write %1";
// The new file has the name already: only making sure of it failed.
const char *const FlushAction = "make sure the saved %1 is safe on disk";

} // namespace

FileSave::FileSave(QByteArray path) : m_path(std::move(path)) {}

FileSave::~FileSave()
{
    discard();
}

SystemError FileSave::open()
{
    discard();
    m_inPlace = m_replacing = m_savedUnflushed = false;
    m_written = 0;
    return failure(openTarget(), OpenAction);
}

int FileSave::openTarget()
{
    int error = 0;
    struct stat existing {};
    m_target = followLinks(m_path, existing, error);
    if (m_target.isEmpty())
        return error;
    if (existing.st_mode == 0)
        return openReplacement(nullptr);
    if (!S_ISREG(existing.st_mode) || existing.st_nlink != 1)
        return openInPlace();
    // A read-only file says "do not change me"; replacing it would overrule that.
    if (::faccessat(AT_FDCWD, m_target.constData(), W_OK, AT_EACCESS) != 0)
        return errno;
    error = openReplacement(&existing);
    // A folder that takes no new file still lets its writable file be
    // rewritten, and so does a shared folder where only the owner may replace.
    return error == EACCES || error == EPERM ? openInPlace() : error;
}

int FileSave::openInPlace()
{
    // O_NONBLOCK: a FIFO without a reader is refused at once instead of hanging.
    m_descriptor.reset(::open(m_target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!m_descriptor.valid())
        return errno;
    struct stat status {};
    const int fd = m_descriptor.get();
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        discard();
        return error;
    }
    m_regular = S_ISREG(status.st_mode);
    m_inPlace = true;
    return 0;
}

int FileSave::openReplacement(const struct stat *existing)
{
    m_folder.reset(::open(folderOf(m_target).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!m_folder.valid())
        return errno;
    OwnTemporaries::removeLeftovers(m_folder.get(), nameOf(m_target));
    if (existing)
        if (const int error = openReplaced(*existing))
            return error;
    // The final mode is set once the owner is settled; until then only ours.
    const mode_t mode = existing ? S_IRUSR | S_IWUSR : 0666;
    m_descriptor.reset(createUnnamedFile(m_folder.get(), mode, OwnTemporaries::SavePrefix, m_temporaryName));
    if (!m_descriptor.valid()) {
        const int error = errno;
        discard();
        return error;
    }
    // Locked before it has a name, so that no cleaner takes it for a
    // leftover; a hidden name that it got at once was locked already.
    if (m_temporaryName.isEmpty())
        OwnTemporaries::lock(m_descriptor.get());
    m_regular = true;
    m_replacing = existing != nullptr;
    return 0;
}

// The file to be replaced, held open for its attributes: the very one that
// open() examined. EPERM: not ours to replace.
int FileSave::openReplaced(const struct stat &existing)
{
    struct stat folder {};
    m_replacedFile.reset(::openat(m_folder.get(), nameOf(m_target).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    int error = 0;
    if (!m_replacedFile.valid() || ::fstat(m_replacedFile.get(), &m_replaced) != 0
        || ::fstat(m_folder.get(), &folder) != 0)
        error = errno;
    else
        error = !sameFile(m_replaced, existing) ? EAGAIN : !mayReplaceIn(folder, m_replaced) ? EPERM : 0;
    if (error != 0)
        discard();
    return error;
}

SystemError FileSave::write(const char *data, qsizetype size)
{
    if (!m_descriptor.valid())
        return failure(EBADF, WriteAction);
    if (const int error = writeFully(m_descriptor.get(), data, size))
        return failure(error, WriteAction);
    m_written += size;
    return {};
}

SystemError FileSave::commit()
{
    m_savedUnflushed = false;
    if (!m_descriptor.valid())
        return failure(EBADF, WriteAction);
    const int error = m_inPlace ? commitInPlace() : commitReplacement();
    discard();
    return failure(error, m_savedUnflushed ? FlushAction : WriteAction);
}

int FileSave::commitInPlace()
{
    // Cut only now: until the last byte is written the earlier tail is still there.
    if (m_regular && (::ftruncate(m_descriptor.get(), m_written) != 0 || ::fdatasync(m_descriptor.get()) != 0))
        return errno;
    return m_descriptor.close();
}

int FileSave::commitReplacement()
{
    if (const int error = keepOwnerAndMode())
        return error;
    if (::fsync(m_descriptor.get()) != 0)
        return errno;
    if (const int error = nameTheTemporary())
        return error;
    // The lock goes with the last descriptor of the open file: a second one
    // keeps it until the rename, so that no cleaner takes the temporary.
    // Without it the rename may only find the name gone, and fail.
    m_lockHolder.reset(::fcntl(m_descriptor.get(), F_DUPFD_CLOEXEC, 0));
    // A file system may report a lost write only when the file is closed.
    if (const int error = m_descriptor.close())
        return error;
    if (::renameat(m_folder.get(), m_temporaryName.constData(), m_folder.get(), nameOf(m_target).constData()) != 0)
        return errno;
    m_temporaryName.clear(); // that name is gone: the file holds the target's now
    const int error = syncFolder();
    m_savedUnflushed = error != 0;
    return error;
}

// The rename itself on disk. A folder that we may not read, or whose file
// system cannot say, still holds the new name.
int FileSave::syncFolder()
{
    const UniqueFd folder(::openat(m_folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return errno == EACCES ? 0 : errno;
    return ::fsync(folder.get()) == 0 || errno == EINVAL ? 0 : errno;
}

int FileSave::keepOwnerAndMode()
{
    return m_replacing ? copyOwnerAndMode(m_replacedFile.get(), m_replaced, m_descriptor.get()) : 0;
}

int FileSave::nameTheTemporary()
{
    if (!m_temporaryName.isEmpty())
        return 0;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QByteArray name = OwnTemporaries::newName(OwnTemporaries::SavePrefix);
        const int error = nameUnnamedFile(m_descriptor.get(), m_folder.get(), name);
        if (error == 0)
            m_temporaryName = name;
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

void FileSave::discard()
{
    m_descriptor.reset();
    if (!m_temporaryName.isEmpty())
        ::unlinkat(m_folder.get(), m_temporaryName.constData(), 0);
    m_temporaryName.clear();
    m_lockHolder.reset();
    m_folder.reset();
    m_replacedFile.reset();
}

SystemError FileSave::failure(int code, const char *action) const
{
    if (code == 0)
        return {};
    return {code, action, m_path};
}

SystemError saveFile(const QByteArray &path, QByteArrayView content)
{
    FileSave file(path);
    SystemError error = file.open();
    if (!error)
        error = file.write(content.constData(), content.size());
    return error ? error : file.commit();
}
