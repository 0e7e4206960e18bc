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

// One file: nothing here touches the list, so it may run on a worker thread.
// True when the file went to the trash.
bool trashOne(PlatformServices &services, const QByteArray &path, TrashOutcome &outcome)
{
    // Looked at just before acting: the trash would take a whole folder.
    if (const QString cause = notAFileCause(path); !cause.isEmpty()) {
        outcome.failures.push_back({path, trashRefusal(path, cause)});
        return false;
    }
    QString reason;
    if (services.moveToTrash(path, &reason)) {
        ++outcome.trashed;
        return true;
    }
    outcome.failures.push_back({path, reason});
    return false;
}

} // namespace

TrashOutcome sendCheckedToTrash(ReportListModel &list, PlatformServices &services,
                                const RowYield &yield, const RowWork &work)
{
    TrashOutcome outcome;
    const std::vector<RowRef> rows = collectCheckedRows(list, yield);
    outcome.checked = static_cast<qsizetype>(rows.size());
    if (rows.empty() || !askToTrash(services, rows))
        return outcome;
    outcome.confirmed = true;
    std::vector<std::uint64_t> done; // the rows whose file went
    for (const RowRef &row : rows) {
        runRowWork(work, [&] {
            if (trashOne(services, row.path, outcome))
                done.push_back(row.id);
        });
    }
    // A row whose file went leaves even when a later look at its path fails.
    outcome.rowsRemoved = removeDoneAndGoneRows(list, done, work);
    if (!outcome.failures.empty())
        services.messageBox(trashFailureMessage(outcome.failures), PlatformServices::Exclamation,
                            applicationTitle);
    return outcome;
}
