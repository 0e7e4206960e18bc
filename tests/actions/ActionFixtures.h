#pragma once

#include "results/ReportListModel.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <set>
#include <dirent.h>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/// Small file-system and list helpers shared by the action tests.
namespace ActionFixtures {

/// Opens exact path bytes of any length: one name at a time from the root
/// when open() would refuse the path as too long.
inline int openPath(const QByteArray &path, int flags, mode_t mode = 0)
{
    if (path.size() < PATH_MAX)
        return ::open(path.constData(), flags | O_CLOEXEC, mode);
    const QByteArrayList names = path.split('/');
    int at = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (qsizetype i = 1; i + 1 < names.size() && at >= 0; ++i) {
        const int next = ::openat(at, names[i].constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = next;
    }
    const int fd = at < 0 ? -1 : ::openat(at, names.last().constData(), flags | O_CLOEXEC, mode);
    if (at >= 0)
        ::close(at);
    return fd;
}

/// A folder made under base whose path is at least `length` bytes long.
inline QByteArray deepFolder(const QByteArray &base, qsizetype length)
{
    QByteArray path = base;
    int at = ::open(base.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const QByteArray name(200, 'd');
    while (path.size() < length && at >= 0) {
        ::mkdirat(at, name.constData(), 0755);
        const int next = ::openat(at, name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = next;
        path += '/' + name;
    }
    if (at >= 0)
        ::close(at);
    return path;
}

/// Writes bytes to a new file at exact path bytes (QFile cannot open names
/// that are not UTF-8); false on any failure.
inline bool writeFile(const QByteArray &path, const QByteArray &content)
{
    const int fd = openPath(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}

/// The whole content of a file, or a null array when it cannot be read.
inline QByteArray readFile(const QByteArray &path)
{
    const int fd = openPath(path, O_RDONLY);
    if (fd < 0)
        return {};
    QByteArray content("");
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, n);
    ::close(fd);
    return n < 0 ? QByteArray() : content;
}

inline bool exists(const QByteArray &path)
{
    const int fd = openPath(path, O_PATH | O_NOFOLLOW);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

/// A fresh folder on another file system than the temporary folder (/dev/shm
/// is a tmpfs), or null when this machine has none.
inline std::unique_ptr<QTemporaryDir> folderOnAnotherFileSystem()
{
    struct stat tmp, shm;
    if (::stat(QFile::encodeName(QDir::tempPath()).constData(), &tmp) != 0
        || ::stat("/dev/shm", &shm) != 0 || tmp.st_dev == shm.st_dev)
        return nullptr;
    auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/dunmarrow-test-XXXXXX"));
    return dir->isValid() ? std::move(dir) : nullptr;
}

/// Every name in a folder, hidden ones and names that are not UTF-8 included.
inline QByteArrayList namesIn(const QByteArray &folder)
{
    QByteArrayList names;
    const int fd = openPath(folder, O_RDONLY | O_DIRECTORY);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir)
        return {"(cannot list " + folder + ")"};
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    return names;
}

/// A checkable result list with one row per path; rows at the 1-based
/// positions in checked are ticked.
inline std::unique_ptr<ReportListModel> makeList(const QByteArrayList &paths,
                                                 const std::set<qsizetype> &checked)
{
    auto list = std::make_unique<ReportListModel>(QStringList{QStringLiteral("File"),
                                                              QStringLiteral("Size")},
                                                  true);
    for (const QByteArray &path : paths)
        list->appendRow(path, 0, SizeUnit::Bytes);
    list->flush();
    for (const qsizetype position : checked)
        list->setChecked(position, true);
    return list;
}

/// The rows' texts in list order.
inline QByteArrayList rowsOf(const ReportListModel &list)
{
    QByteArrayList rows;
    for (qsizetype position = 1; position <= list.count(); ++position)
        rows << list.textBytes(position);
    return rows;
}

} // namespace ActionFixtures
