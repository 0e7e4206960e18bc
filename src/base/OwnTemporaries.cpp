#include "base/OwnTemporaries.h"

#include "base/UniqueFd.h"

#include <QByteArrayList>
#include <QMutex>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <utility>

namespace {

constexpr int NameAttempts = 100;

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// The names in the folder that are own names; empty when it cannot be read.
QByteArrayList ownNamesIn(int folder)
{
    UniqueFd readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR *listing = readable.valid() ? ::fdopendir(readable.get()) : nullptr;
    if (!listing)
        return {};
    readable.release(); // the listing owns it now
    QByteArrayList names;
    while (const dirent *entry = ::readdir(listing))
        if (OwnTemporaries::isOwnName(entry->d_name))
            names << QByteArray(entry->d_name);
    ::closedir(listing);
    return names;
}

/// Opens a candidate without following a link and without waiting on a
/// FIFO; for writing first, since a file system that emulates flock with
/// record locks grants an exclusive one only to a writer.
UniqueFd openCandidate(int folder, const char *name)
{
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd file(::openat(folder, name, O_WRONLY | flags));
    if (!file.valid() && (errno == EACCES || errno == EPERM))
        file.reset(::openat(folder, name, O_RDONLY | flags));
    return file;
}

/// Removes one leftover: a regular file whose lock is free and whose name
/// still leads to the very file that was locked.
void removeIfLeftover(int folder, const QByteArray &name)
{
    struct stat seen, opened, now;
    // Only a regular file is opened: opening a device may act on it.
    if (::fstatat(folder, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode))
        return;
    const UniqueFd file = openCandidate(folder, name.constData());
    if (!file.valid() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)
        || ::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(opened, now))
        return;
    ::unlinkat(folder, name.constData(), 0);
}

/// Whether the file just made as `name` is locked by us and still has that
/// name: a cleaner may have taken it between its creation and the lock.
bool lockedUnderName(int folder, int fd, const QByteArray &name, int &error)
{
    error = 0;
    if (!OwnTemporaries::lock(fd))
        return false;
    struct stat mine, named;
    if (::fstat(fd, &mine) != 0) {
        error = errno;
        return false;
    }
    if (::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno == ENOENT ? 0 : errno;
        return false;
    }
    return sameFile(mine, named);
}

} // namespace

QByteArray OwnTemporaries::newName(const QByteArray &prefix)
{
    return prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

bool OwnTemporaries::isOwnName(QByteArrayView name)
{
    for (const QByteArrayView prefix : {SavePrefix, MovePrefix, DamagedPrefix}) {
        if (!name.startsWith(prefix))
            continue;
        const QByteArrayView digits = name.sliced(prefix.size());
        bool ok = false;
        const qulonglong number = digits.toULongLong(&ok, 16);
        // The exact form newName writes: lower case, no sign, no leading zero.
        return ok && QByteArray::number(number, 16) == digits;
    }
    return false;
}

bool OwnTemporaries::lock(int fd)
{
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 || errno != EWOULDBLOCK;
}

int OwnTemporaries::createLocked(int folder, mode_t mode, const QByteArray &prefix, QByteArray &name)
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QByteArray candidate = newName(prefix);
        UniqueFd file(::openat(folder, candidate.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode));
        if (!file.valid() && errno == EEXIST)
            continue;
        if (!file.valid())
            return -1;
        int error = 0;
        if (lockedUnderName(folder, file.get(), candidate, error)) {
            name = candidate;
            return file.release();
        }
        if (error != 0) {
            // The name stays, unlocked once closed: the next cleaner takes it.
            file.reset();
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

void OwnTemporaries::removeLeftovers(int folder, QByteArrayView keep)
{
    for (const QByteArray &name : ownNamesIn(folder))
        if (name != keep)
            removeIfLeftover(folder, name);
}

void OwnTemporaries::removeLeftoversOnce(int folder, QByteArrayView keep)
{
    static QMutex mutex;
    static std::set<std::pair<dev_t, ino_t>> swept;
    struct stat status;
    if (::fstat(folder, &status) != 0)
        return;
    {
        const QMutexLocker locker(&mutex);
        if (!swept.insert({status.st_dev, status.st_ino}).second)
            return;
    }
    removeLeftovers(folder, keep);
}
