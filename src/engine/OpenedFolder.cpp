#include "engine/OpenedFolder.h"

#include "base/Failure.h"
#include "engine/FolderPath.h"
#include "engine/ReadQueue.h"
#include "engine/SearchPorts.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <utility>

OpenedFolder::OpenedFolder(QByteArray path, UniqueFd descriptor)
    : m_path(std::move(path)), m_descriptor(std::move(descriptor))
{
}

namespace {

[[noreturn]] void cannotOpen(const QByteArray &path, int error)
{
    throw Failure(QStringLiteral("Cannot open the folder \"%1\": %2")
                      .arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(error))));
}

/// Yields while a worker opens the folder.
class OpeningPace final : public ReadPace
{
public:
    explicit OpeningPace(YieldAndStop &yieldAndStop) : m_yieldAndStop(yieldAndStop) {}
    bool keepGoing() override
    {
        m_yieldAndStop.yieldInFolder();
        m_stopped = m_stopped || m_yieldAndStop.stopRequested();
        return !m_stopped;
    }

private:
    YieldAndStop &m_yieldAndStop;
};

} // namespace

OpenedFolder openFolder(const QByteArray &path)
{
    const QByteArray normalized = normalizeFolderPath(path);
    // The folder the user named may itself be a link to a folder; the walk
    // below it follows no links.
    const int fd = normalized.isEmpty()
        ? (errno = ENOENT, -1)
        : ::open(normalized.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        cannotOpen(normalized, errno);
    return OpenedFolder(normalized, UniqueFd(fd));
}

std::optional<OpenedFolder> openFolderAside(const QByteArray &path, YieldAndStop &yieldAndStop)
{
    const QByteArray normalized = normalizeFolderPath(path);
    if (normalized.isEmpty())
        cannotOpen(normalized, ENOENT);
    ReadQueue queue(MountInfo{-1, MountInfo::Kind::Remote, 0, false}, false);
    auto request = std::make_unique<ReadRequest>();
    request->kind = ReadRequest::Kind::Open;
    request->name = normalized.toStdString();
    OpeningPace pace(yieldAndStop);
    const std::unique_ptr<ReadRequest> opened = queue.await(queue.ask(std::move(request)), pace, false);
    if (!opened)
        return std::nullopt;
    if (opened->listing.openError != 0)
        cannotOpen(normalized, opened->listing.openError);
    return OpenedFolder(normalized, std::move(opened->listing.descriptor));
}
