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

qsizetype removeCheckedRowsWhoseFileIsGone(ReportListModel &list)
{
    std::vector<qsizetype> gone;
    const qsizetype n = list.count();
    for (qsizetype position = 1; position <= n; ++position) {
        if (list.checked(position) && fileIsGone(list.textBytes(position)))
            gone.push_back(position);
    }
    if (!gone.empty())
        list.removePositions(gone);
    return static_cast<qsizetype>(gone.size());
}
