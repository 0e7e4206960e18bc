#include "results/RowFilters.h"

#include "results/PathMatcher.h"
#include "results/ReportListModel.h"

#include <vector>

namespace {
// Collects first and removes after, so every position still names its row;
// the removal is one compaction and one notification to the views.
void removeRowsWhere(ReportListModel &list, const QString &text, bool containing)
{
    PathMatcher matcher(text);
    std::vector<qsizetype> positions;
    const qsizetype n = list.count();
    for (qsizetype i = 1; i <= n; ++i) {
        if (matcher.matches(list.textView(i)) == containing)
            positions.push_back(i);
    }
    list.removePositions(positions);
}
}

void RemoveRowsContaining(ReportListModel &list, const QString &text)
{
    removeRowsWhere(list, text, true);
}

void RemoveRowsNotContaining(ReportListModel &list, const QString &text)
{
    removeRowsWhere(list, text, false);
}
