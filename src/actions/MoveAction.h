#pragma once

#include "actions/CheckedRows.h"

#include <functional>
#include <vector>

class ReportListModel;

/// What one move action did.
struct MoveOutcome
{
    qsizetype moved = 0;                ///< files now in the folder
    std::vector<PathFailure> failures;  ///< files that stayed, with reasons
    qsizetype rowsRemoved = 0;          ///< checked rows whose file is gone
};

/// Called once per file that could not be moved, while the walk runs.
using MoveFailureSink = std::function<void(const PathFailure &)>;

/// Moves the file of every checked row into the folder, walking the rows as
/// they stood when it started (by identity) with a yield per row. Afterwards a
/// checked row leaves the list exactly when its file is no longer at its path.
/// Each file's move, and the look for gone files, run through `work`.
MoveOutcome moveCheckedToFolder(ReportListModel &list, const QByteArray &folder,
                                const RowYield &yield, const MoveFailureSink &onFailure,
                                const RowWork &work = {});
