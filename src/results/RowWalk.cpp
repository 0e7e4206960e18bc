#include "results/RowWalk.h"

#include "results/ReportListModel.h"

RowWalk::RowWalk(const ReportListModel &list)
    : m_list(list), m_bound(list.count() > 0 ? list.rowId(list.count()) : 0)
{
}

qsizetype RowWalk::next()
{
    const qsizetype position = isNextAt(m_hint) ? m_hint : m_list.positionAfter(m_last);
    if (position > m_list.count() || m_list.rowId(position) > m_bound)
        return 0;
    m_hint = position;
    return position;
}

void RowWalk::forEachRow(const std::function<void()> &yield, const std::function<void(qsizetype)> &visit)
{
    while (next() != 0) {
        yield();
        const qsizetype position = next();
        if (position == 0)
            break;
        visited(position);
        visit(position);
    }
}

void RowWalk::visited(qsizetype position)
{
    m_last = m_list.rowId(position);
    m_hint = position + 1;
}

// Ids rise with position, so the row at position is next exactly when it comes
// after the last visited row and the row before it does not.
bool RowWalk::isNextAt(qsizetype position) const
{
    if (position < 1 || position > m_list.count() || m_list.rowId(position) <= m_last)
        return false;
    return position == 1 || m_list.rowId(position - 1) <= m_last;
}
