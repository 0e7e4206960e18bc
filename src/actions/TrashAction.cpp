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

/// Returns the ids of the rows whose file went to the trash.
std::vector<std::uint64_t> trashEach(PlatformServices &services, const std::vector<RowRef> &rows,
                                     TrashOutcome &outcome)
{
    std::vector<std::uint64_t> done;
    for (const RowRef &row : rows) {
        // Looked at just before acting: the trash would take a whole folder.
        if (const QString cause = notAFileCause(row.path); !cause.isEmpty()) {
            outcome.failures.push_back({row.path, trashRefusal(row.path, cause)});
            continue;
        }
        QString reason;
        if (services.moveToTrash(row.path, &reason))
            done.push_back(row.id);
        else
            outcome.failures.push_back({row.path, reason});
    }
    outcome.trashed = static_cast<qsizetype>(done.size());
    return done;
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
    // A row whose file went leaves even when a later look at its path fails.
    outcome.rowsRemoved = removeDoneAndGoneRows(list, trashEach(services, rows, outcome));
    if (!outcome.failures.empty())
        services.messageBox(trashFailureMessage(outcome.failures), PlatformServices::Exclamation,
                            applicationTitle);
    return outcome;
}
