#pragma once

#include "actions/CheckedRows.h"

#include <vector>

class PlatformServices;
class ReportListModel;

/// What one trash action did.
struct TrashOutcome
{
    qsizetype checked = 0;              ///< checked rows collected by the walk
    bool confirmed = false;             ///< the user answered Yes
    qsizetype trashed = 0;              ///< files now in the trash
    std::vector<PathFailure> failures;  ///< files that stayed, with reasons
    qsizetype rowsRemoved = 0;          ///< rows whose file went, or is gone
};

/// Sends the files of the checked rows to the trash: collects them with a yield
/// per row, asks once (no checked row: no question), trashes each, takes out the
/// rows whose file went (and checked rows whose file is gone) and names every
/// file that stayed in one message.
TrashOutcome sendCheckedToTrash(ReportListModel &list, PlatformServices &services,
                                const RowYield &yield);
