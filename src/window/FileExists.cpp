#include "window/FileExists.h"

#include <QFile>

#include <sys/stat.h>

bool FileExists(const QString &path)
{
    return !path.contains(QChar(0)) && FileExists(QFile::encodeName(path));
}

bool FileExists(const QByteArray &path)
{
    // A NUL would cut the path short and test some other name.
    if (path.isEmpty() || path.contains('\0'))
        return false;
    struct stat status {};
    return ::stat(path.constData(), &status) == 0;
}
