#include "actions/GoneRows.h"

#include "actions/OpenedPath.h"
#include "results/ReportListModel.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unordered_set>

bool fileIsGone(const QByteArray &path)
{
    struct stat info;
    const int error = lstatPath(path, &info);
    return error == ENOENT || error == ENOTDIR;
}

qsizetype removeCheckedRowsWhoseFileIsGone(ReportListModel &list, const RowWork &work)
{
    return removeDoneAndGoneRows(list, {}, work);
}

qsizetype removeDoneAndGoneRows(ReportListModel &list, const std::vector<std::uint64_t> &done, const RowWork &work)
{
    std::vector<RowRef> checked;
    for (qsizetype position = 1; position <= list.count(); ++position) {
        if (list.checked(position))
            checked.push_back({list.rowId(position), list.textBytes(position)});
    }
    std::unordered_set<std::uint64_t> leaving(done.begin(), done.end());
    runRowWork(work, [&] {
        for (const RowRef &row : checked) {
            if (!leaving.contains(row.id) && fileIsGone(row.path))
                leaving.insert(row.id);
        }
    });
    // A row whose file the action took leaves, checked or not by now; a row
    // that was only found gone leaves while it is still checked.
    const std::unordered_set<std::uint64_t> doneIds(done.begin(), done.end());
    std::vector<qsizetype> gone;
    for (const std::uint64_t id : leaving) {
        const qsizetype position = list.positionOf(id);
        if (position > 0 && (doneIds.contains(id) || list.checked(position)))
            gone.push_back(position);
    }
    std::sort(gone.begin(), gone.end());
    if (!gone.empty())
        list.removePositions(gone);
    return static_cast<qsizetype>(gone.size());
}
