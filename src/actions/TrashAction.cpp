#include "actions/TrashAction.h"

#include "actions/FileKind.h"
#include "actions/GoneRows.h"
#include "actions/TrashTexts.h"
#include "base/ApplicationTitle.h"
#include "base/PlatformServices.h"

namespace {

bool askToTrash(PlatformServices &services, const std::vector<RowRef> &rows)
{
    const QString question = trashQuestion(static_cast<qsizetype>(rows.size()), rows.front().path);
    return services.messageBox(question, PlatformServices::YesNo, applicationTitle) == PlatformServices::Yes;
}

void trashEach(PlatformServices &services, const std::vector<RowRef> &rows, TrashOutcome &outcome)
{
    for (const RowRef &row : rows) {
        // Looked at just before acting: the trash would take a whole folder.
        if (const QString cause = notAFileCause(row.path); !cause.isEmpty()) {
            outcome.failures.push_back({row.path, trashRefusal(row.path, cause)});
            continue;
        }
        QString reason;
        if (services.moveToTrash(row.path, &reason))
            ++outcome.trashed;
        else
            outcome.failures.push_back({row.path, reason});
    }
}

} // namespace

TrashOutcome sendCheckedToTrash(ReportListModel &list, PlatformServices &services,
                                const RowYield &yield)
{
    TrashOutcome outcome;
    const std::vector<RowRef> rows = collectCheckedRows(list, yield);
    outcome.checked = static_cast<qsizetype>(rows.size());
    if (rows.empty() || !askToTrash(services, rows))
        return outcome;
    outcome.confirmed = true;
    trashEach(services, rows, outcome);
    outcome.rowsRemoved = removeCheckedRowsWhoseFileIsGone(list);
    if (!outcome.failures.empty())
        services.messageBox(trashFailureMessage(outcome.failures), PlatformServices::Exclamation,
                            applicationTitle);
    return outcome;
}
