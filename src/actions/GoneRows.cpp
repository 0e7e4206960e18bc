/*
 * Decides which report rows leave the list after an action: a row goes when its id is among those
 * reported done, or when it is checked and nothing is at its path; positions are gathered first,
 * then removed in one call.
 */
#include "actions/GoneRows.h"

#include "actions/OpenedPath.h"
#include "results/ReportListModel.h"

#include <cerrno>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

bool fileIsGone(const QByteArray &path)
{
    struct stat info;
    const int error = lstatPath(path, &info);
    // ENOTDIR counts as gone too, because a parent that is no longer a folder leaves nothing at
    // the path.
    return error == ENOENT || error == ENOTDIR;
}

qsizetype removeCheckedRowsWhoseFileIsGone(ReportListModel &list)
{
    return removeDoneAndGoneRows(list, {});
}

qsizetype removeDoneAndGoneRows(ReportListModel &list, const std::vector<std::uint64_t> &done)
{
    const std::unordered_set<std::uint64_t> doneIds(done.begin(), done.end());
    std::vector<qsizetype> gone;
    const qsizetype n = list.count();
    // Positions run from 1 to count() and are collected before any removal, so each stays valid
    // while the loop runs.
    for (qsizetype position = 1; position <= n; ++position) {
        if (doneIds.contains(list.rowId(position))
            || (list.checked(position) && fileIsGone(list.textBytes(position))))
            gone.push_back(position);
    }
    if (!gone.empty())
        list.removePositions(gone);
    return static_cast<qsizetype>(gone.size());
}
