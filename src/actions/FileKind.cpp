/*
 * Decides from a mode whether the file actions take an entry, and words why they refuse it; the
 * path overload looks without following links and passes the mode on.
 */
#include "actions/FileKind.h"

#include "actions/OpenedPath.h"

#include <sys/stat.h>

bool isFileOrLink(mode_t mode)
{
    return S_ISREG(mode) || S_ISLNK(mode);
}

QString notAFileCause(mode_t mode)
{
    if (isFileOrLink(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    // Any mode the checks above do not match gets this generic cause, so a refused mode never
    // yields an empty text.
    return QStringLiteral("it is not a file");
}

QString notAFileCause(const QByteArray &path)
{
    struct stat info;
    if (lstatPath(path, &info) != 0)
        return {};
    return notAFileCause(info.st_mode);
}
