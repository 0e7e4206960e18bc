/*
 * Lists an opened folder and parses file filters for the folder browser. listFolderEntries walks
 * the folder's entries, sorts each into folders or files, drops names that start with a dot, and
 * sorts both lists with readsBefore. filterPatterns turns the bracketed part of a filter into
 * wildcard expressions.
 */
#include "window/FolderEntries.h"

#include "engine/DirectoryEntries.h"

#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {
bool readsBefore(const QByteArray &a, const QByteArray &b)
{
    const int order = QFile::decodeName(a).compare(QFile::decodeName(b), Qt::CaseInsensitive);
    // Names are compared as decoded text, ignoring case; on a tie the raw bytes decide, so the
    // order stays strict. For example, "A" and "a" tie as text, and 0x41 < 0x61 puts "A" first.
    return order != 0 ? order < 0 : a < b;
}
} // namespace

// Hidden names are left out as file dialogs do, and can still be typed.
int listFolderEntries(int descriptor, QByteArrayList *folders, QByteArrayList *files)
{
    DirectoryEntries entries;
    entries.start(descriptor);
    DirectoryEntry entry;
    while (entries.next(entry)) {
        struct stat status;
        // fstatat with flag 0 follows the link, so a broken link fails the check and is counted
        // among the files.
        const bool maybe = entry.type == DT_LNK || entry.type == DT_UNKNOWN; // a link to a folder is listed too
        const bool folder = entry.type == DT_DIR
                            || (maybe && ::fstatat(descriptor, entry.name.data(), &status, 0) == 0
                                && S_ISDIR(status.st_mode));
        QByteArrayList *into = folder ? folders : files;
        if (into && !entry.name.starts_with('.'))
            into->append(QByteArray(entry.name.data(), qsizetype(entry.name.size())));
    }
    // folders is sorted without a check, so callers must always pass it; files may be null, and
    // entries that are not folders are then dropped.
    std::sort(folders->begin(), folders->end(), readsBefore);
    if (files)
        std::sort(files->begin(), files->end(), readsBefore);
    return entries.error();
}

QList<QRegularExpression> filterPatterns(const QString &filter)
{
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    // "Text Files (*.txt *.text)" keeps "*.txt *.text" and yields two patterns; a filter with no
    // "(" is split whole.
    const QString inside = open < 0 ? filter : filter.mid(open + 1).chopped(filter.endsWith(QLatin1Char(')')) ? 1 : 0);
    QList<QRegularExpression> patterns;
    for (const QString &pattern : inside.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        patterns.append(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive));
    return patterns;
}
