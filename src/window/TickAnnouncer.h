#pragma once

#include <QObject>

class QTableView;

/// Tells a screen reader when a row of a list is ticked or cleared. The view
/// says nothing of it on its own, so the reader stayed silent. A change of one
/// row is told for that row; a change of many at once (Check Selected on a
/// thousand rows) is told once, for the current row, so that the bus is not
/// flooded and the reader says one thing.
class TickAnnouncer final : public QObject
{
public:
    explicit TickAnnouncer(QTableView &view);

private:
    void noteChange(int firstRow, int lastRow);
    void announce();

    QTableView &m_view;
    int m_changedRows = 0; ///< rows changed since the last announcement
    int m_changedRow = -1; ///< the row, when only one changed
};
