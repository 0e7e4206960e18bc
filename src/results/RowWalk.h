#pragma once

#include <QtGlobal>
#include <cstdint>
#include <functional>

class ReportListModel;

/// Walks a list's rows in order by their ids, so that rows removed or added
/// while the walker yields neither shift it onto a wrong row nor make it fail:
/// it visits the rows present when it began that are still there when reached.
class RowWalk final
{
public:
    /// Starts before the first row; rows appended after this are not visited.
    explicit RowWalk(const ReportListModel &list);
    /// The current position of the next row to visit, or 0 when none is left.
    qsizetype next();
    /// Marks the row at position (as returned by next()) as visited.
    void visited(qsizetype position);
    /// Yields before each row, then hands the row's current position to visit;
    /// the position holds until visit itself yields.
    void forEachRow(const std::function<void()> &yield, const std::function<void(qsizetype)> &visit);

private:
    bool isNextAt(qsizetype position) const;

    const ReportListModel &m_list;
    std::uint64_t m_last = 0;   ///< id of the row visited last
    std::uint64_t m_bound = 0;  ///< id of the last row present at the start
    qsizetype m_hint = 1;       ///< where the next row usually is
};
