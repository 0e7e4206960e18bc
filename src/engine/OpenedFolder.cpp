#include "engine/OpenedFolder.h"

#include "base/Failure.h"
#include "engine/FolderPath.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <utility>

OpenedFolder::OpenedFolder(QByteArray path, UniqueFd descriptor)
    : m_path(std::move(path)), m_descriptor(std::move(descriptor))
{
}

OpenedFolder openFolder(const QByteArray &path)
{
    const QByteArray normalized = normalizeFolderPath(path);
    // The folder the user named may itself be a link to a folder; the walk
    // below it follows no links.
    const int fd = normalized.isEmpty()
        ? (errno = ENOENT, -1)
        : ::open(normalized.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw Failure(QStringLiteral("Cannot open the folder \"%1\": %2")
                          .arg(QFile::decodeName(normalized), QString::fromLocal8Bit(std::strerror(error))));
    }
    return OpenedFolder(normalized, UniqueFd(fd));
}
