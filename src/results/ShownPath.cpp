#include "results/ShownPath.h"

#include "base/SystemError.h"
#include "engine/DirectoryEntries.h"
#include "engine/FolderPath.h"
#include "engine/OpenedFolder.h"

#include <QFile>
#include <QStringList>
#include <fcntl.h>

namespace {

constexpr QChar unreadable(0xFFFD); // what a byte that is not UTF-8 turns into

std::string_view viewOf(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

// A folder to look names up in. Search permission alone is enough to go
// through it (O_PATH), though its names can then not be listed.
OpenedFolder openBelow(const OpenedFolder &parent, const QByteArray &name, const QByteArray &path)
{
    if (parent.descriptor() < 0)
        return OpenedFolder(path, UniqueFd());
    int fd = ::openat(parent.descriptor(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fd = ::openat(parent.descriptor(), name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return OpenedFolder(path, UniqueFd(fd));
}

// Every entry of the folder whose name reads as the shown text, or nothing
// when the folder cannot be listed.
std::optional<QByteArrayList> entriesReadingAs(const OpenedFolder &folder, const QString &shown, QString *why)
{
    DirectoryEntries entries;
    QByteArrayList matches;
    if (folder.descriptor() >= 0) {
        entries.start(folder.descriptor());
        DirectoryEntry entry;
        while (entries.next(entry)) {
            const QByteArray name(entry.name.data(), qsizetype(entry.name.size()));
            if (QFile::decodeName(name) == shown)
                matches.append(name);
        }
    }
    const int error = folder.descriptor() < 0 ? ENOENT : entries.error();
    if (error == 0)
        return matches;
    *why = QStringLiteral("the folder \"%1\" cannot be listed: %2")
               .arg(QFile::decodeName(folder.path()), systemReason(error));
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> shownPathBytes(const QString &shown, ShownPathEnd end, QString *why)
{
    // Text without U+FFFD encodes back to the very bytes it was read from.
    if (!shown.contains(unreadable))
        return QFile::encodeName(shown);
    if (!shown.startsWith(QLatin1Char('/'))) {
        *why = QStringLiteral("it is not a full path");
        return std::nullopt;
    }
    const QStringList names = shown.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QByteArray path("/");
    OpenedFolder folder(path, UniqueFd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &shownName = names.at(i);
        const bool last = i + 1 == names.size();
        QByteArray name = QFile::encodeName(shownName);
        if (shownName.contains(unreadable)) {
            const std::optional<QByteArrayList> matches = entriesReadingAs(folder, shownName, why);
            if (!matches)
                return std::nullopt;
            if (matches->size() == 1) {
                name = matches->first();
            } else if (!matches->isEmpty() || !last || end == ShownPathEnd::Existing) {
                *why = QStringLiteral("%1 names in \"%2\" read as \"%3\"")
                           .arg(matches->isEmpty() ? QStringLiteral("no") : QString::number(matches->size()),
                                QFile::decodeName(path), shownName);
                return std::nullopt;
            }
        }
        path = joinPath(path, viewOf(name));
        if (!last)
            folder = openBelow(folder, name, path);
    }
    return path;
}
