/*
 * Watches the view's model for check-state changes. Only while an accessibility client is active,
 * it gathers them until the event loop returns. It then sends one checked-state event for a cell
 * in the first column.
 */
#include "window/TickAnnouncer.h"

#include <QAccessible>
#include <QTableView>

TickAnnouncer::TickAnnouncer(QTableView &view) : QObject(&view), m_view(view)
{
    connect(view.model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                if (roles.contains(Qt::CheckStateRole) && QAccessible::isActive())
                    noteChange(topLeft.row(), bottomRight.row());
            });
}

// One change of many rows may come as many signals, one per run of rows: they
// are told together once the event loop is back.
void TickAnnouncer::noteChange(int firstRow, int lastRow)
{
    // Only the first change of a burst queues the announcement; later ones just add their rows.
    if (m_changedRows == 0)
        QMetaObject::invokeMethod(this, &TickAnnouncer::announce, Qt::QueuedConnection);
    m_changedRows += lastRow - firstRow + 1;
    m_changedRow = firstRow;
}

void TickAnnouncer::announce()
{
    // Rows 4 to 4 give a count of one, so row 4 is told; rows 2 to 5 give four, so the current row
    // is told instead.
    const int row = m_changedRows == 1 ? m_changedRow : m_view.currentIndex().row();
    m_changedRows = 0;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&m_view);
    QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
    QAccessibleInterface *cell = table && row >= 0 ? table->cellAt(row, 0) : nullptr;
    if (!cell)
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(cell, changed);
    QAccessible::updateAccessibility(&event);
}
