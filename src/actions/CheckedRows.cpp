/*
 * Gathers the checked rows in two passes: it first takes every row's id, then walks those ids,
 * yielding before each one and looking its position up again afterwards, so rows removed or moved
 * while events run are skipped or found at their new place.
 */
#include "actions/CheckedRows.h"

#include "results/ReportListModel.h"

std::vector<std::uint64_t> rowIdsOf(const ReportListModel &list)
{
    const qsizetype n = list.count();
    std::vector<std::uint64_t> ids;
    ids.reserve(static_cast<std::size_t>(n));
    for (qsizetype position = 1; position <= n; ++position)
        ids.push_back(list.rowId(position));
    return ids;
}

std::vector<RowRef> collectCheckedRows(const ReportListModel &list, const RowYield &yield)
{
    std::vector<RowRef> rows;
    for (const std::uint64_t id : rowIdsOf(list)) {
        if (yield)
            yield();
        // A position of zero or less means the id has left the list during the yield; positions
        // start at 1.
        const qsizetype position = list.positionOf(id);
        if (position > 0 && list.checked(position))
            rows.push_back({id, list.textBytes(position)});
    }
    return rows;
}
