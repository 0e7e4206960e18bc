#include "actions/GoneRows.h"

#include "actions/OpenedPath.h"
#include "results/ReportListModel.h"

#include <cerrno>
#include <sys/stat.h>
#include <vector>

bool fileIsGone(const QByteArray &path)
{
    struct stat info;
    const int error = lstatPath(path, &info);
    return error == ENOENT || error == ENOTDIR;
}

qsizetype removeCheckedRowsWhoseFileIsGone(ReportListModel &list, const RowWork &work)
{
    std::vector<RowRef> checked;
    for (qsizetype position = 1; position <= list.count(); ++position) {
        if (list.checked(position))
            checked.push_back({list.rowId(position), list.textBytes(position)});
    }
    std::vector<RowRef> goneRows;
    runRowWork(work, [&] {
        for (RowRef &row : checked) {
            if (fileIsGone(row.path))
                goneRows.push_back(std::move(row));
        }
    });
    std::vector<qsizetype> gone;
    for (const RowRef &row : goneRows) {
        const qsizetype position = list.positionOf(row.id);
        if (position > 0 && list.checked(position))
            gone.push_back(position);
    }
    if (!gone.empty())
        list.removePositions(gone); // ids rise with positions, so these rise too
    return static_cast<qsizetype>(gone.size());
}
