/*
 * Moves each checked row's file into a folder: it walks the row ids taken at the start, finds each
 * row's current position, counts moves, records and reports described failures, then drops the
 * checked rows whose file is gone.
 */
#include "actions/MoveAction.h"

#include "actions/FileMover.h"
#include "actions/GoneRows.h"
#include "actions/MoveReasons.h"
#include "results/ReportListModel.h"

MoveOutcome moveCheckedToFolder(ReportListModel &list, const QByteArray &folder,
                                const RowYield &yield, const MoveFailureSink &onFailure,
                                const RowWork &work)
{
    MoveOutcome outcome;
    for (const std::uint64_t id : rowIdsOf(list)) {
        if (yield)
            yield();
        const qsizetype position = list.positionOf(id);
        // Position 0 means the row left the list during a yield; a row unchecked meanwhile is
        // skipped.
        if (position == 0 || !list.checked(position))
            continue;
        const QByteArray path = list.textBytes(position);
        MoveFailure failure;
        runRowWork(work, [&] { failure = moveFileInto(path, folder); });
        if (!failure) {
            ++outcome.moved;
            continue;
        }
        outcome.failures.push_back({path, describe(failure)});
        if (onFailure)
            onFailure(outcome.failures.back());
    }
    outcome.rowsRemoved = removeCheckedRowsWhoseFileIsGone(list, work);
    return outcome;
}
