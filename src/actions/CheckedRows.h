#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class ReportListModel;

/// Lets the window process pending events once per row of a walk.
using RowYield = std::function<void()>;

/// Runs one row's file work and returns when it is over. The window runs it on
/// a thread of its own while it answers events, so a share whose server stopped
/// answering never stops the window; empty, the work runs in place.
using RowWork = std::function<void(const std::function<void()> &)>;

/// Runs the work through `run`, or in place when there is none.
inline void runRowWork(const RowWork &run, const std::function<void()> &work)
{
    if (run)
        run(work);
    else
        work();
}

/// A row taken by its stable identity, with its path's exact bytes.
struct RowRef
{
    std::uint64_t id = 0;
    QByteArray path;
};

/// A file that an action could not handle, and the line that says why,
/// already worded (actions/MoveReasons, actions/TrashTexts).
struct PathFailure
{
    QByteArray path;
    QString reason;
};

/// The ids of all rows in list order, as they stand now.
std::vector<std::uint64_t> rowIdsOf(const ReportListModel &list);

/// Walks the rows as they stood when called, yielding once per row; collects
/// each row that is still in the list and checked when the walk reaches it.
/// Rows removed or added during a yield never shift the walk onto another row.
std::vector<RowRef> collectCheckedRows(const ReportListModel &list, const RowYield &yield);
