#include "actions/OpenedPath.h"

#include "actions/FileMover.h"

#include <cerrno>
#include <climits>

int openFolderPath(const QByteArray &whole)
{
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    if (whole.size() < PATH_MAX)
        return ::open(whole.constData(), flags);
    QByteArray path = whole;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    UniqueFd at;
    qsizetype start = 0;
    while (start < path.size()) {
        qsizetype end = path.size();
        if (end - start >= PATH_MAX) {
            // The piece ends at the last "/" that keeps it below the limit.
            end = path.lastIndexOf('/', start + PATH_MAX - 1);
            if (end <= start) {
                errno = ENAMETOOLONG; // a single name this long exists nowhere
                return -1;
            }
        }
        const QByteArray piece = path.mid(start, end - start);
        const int next = ::openat(at.valid() ? at.get() : AT_FDCWD, piece.constData(), flags);
        if (next < 0) {
            const int error = errno;
            at.reset();
            errno = error; // what the caller reads, whatever the close did to it
            return -1;
        }
        at.reset(next);
        start = end + 1;
        while (start < path.size() && path[start] == '/')
            ++start; // else the next piece would be taken as a path from the root
    }
    return at.release();
}

EntryAt openEntry(const QByteArray &path)
{
    EntryAt entry;
    entry.name = path.mid(path.lastIndexOf('/') + 1);
    entry.folder.reset(openFolderPath(folderOf(path)));
    entry.error = entry.folder.valid() ? 0 : errno;
    return entry;
}

int lstatPath(const QByteArray &path, struct stat *info)
{
    const EntryAt entry = openEntry(path);
    if (!entry.folder.valid())
        return entry.error;
    return ::fstatat(entry.folder.get(), entry.name.constData(), info, AT_SYMLINK_NOFOLLOW) == 0
               ? 0
               : errno;
}
