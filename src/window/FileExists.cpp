#include "window/FileExists.h"

#include <QFile>

#include <sys/stat.h>

bool FileExists(const QString &path)
{
    // A NUL would cut the path short and test some other name.
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0;
}
