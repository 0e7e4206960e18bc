/*
 * Creates test entries and gives the reference walk. expectedWalk lists a folder with readdir and
 * lstat, and records a row for each regular file the SizeTest matches, in listing order. It then
 * descends into the sub-folders it gathered, each preceded by yield and poll events. A failed
 * check returns only from the helper, not from the calling test.
 */
#pragma once

#include "engine/SizeTest.h"
#include "engine/SizeText.h"

#include <QFile>
#include <QStringList>
#include <QTest>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

inline void makeFile(const QByteArray &path, qint64 size)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    // ftruncate on the new empty file sets its size without writing any data.
    QVERIFY2(fd >= 0 && ::ftruncate(fd, size) == 0, path.constData());
    ::close(fd);
}

inline void makeFolder(const QByteArray &path)
{
    QVERIFY2(::mkdir(path.constData(), 0755) == 0, path.constData());
}

/// The walk as the engine must do it, written the plain recursive way with
/// readdir and lstat; it gives the event sequence the engine must produce.
inline void expectedWalk(const QByteArray &folder, QStringList &events, const SizeTest &test)
{
    events.append("Searching " + QFile::decodeName(folder));
    DIR *dir = ::opendir(folder.constData());
    QVERIFY(dir);
    QList<QByteArray> subfolders;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat status {};
        // lstat does not follow links, so a link is neither a folder nor a regular file and gives
        // no event.
        QVERIFY(::lstat(path.constData(), &status) == 0);
        if (S_ISDIR(status.st_mode))
            subfolders.append(path);
        else if (S_ISREG(status.st_mode) && test.matches(std::uint64_t(status.st_size)))
            events.append(QStringLiteral("row %1 %2").arg(QFile::decodeName(path), sizeText(status.st_size, test.unit, QLocale::c())));
    }
    ::closedir(dir);
    for (const QByteArray &sub : subfolders) {
        events << "yield" << "poll";
        expectedWalk(sub, events, test);
    }
}
