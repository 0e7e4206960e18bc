/*
 * Describes one cell of a list view by its kind, row and column. It reads text, geometry, state
 * and the check box from the view's model each time it is asked, so nothing is cached. It holds
 * the view through a QPointer, so once the view is gone its queries report invalid or empty. Items
 * answer as table cells and, when their box can be ticked, offer one toggle action that writes the
 * flipped check state back through setData. Headers answer only with name, role, rect and
 * visibility; the hidden row headers and their corner have no rect.
 */
#include "window/ListCellAccessible.h"

#include <QHeaderView>
#include <QTableView>

ListCellAccessible::ListCellAccessible(QTableView *view, Kind kind, int row, int column)
    : m_view(view), m_kind(kind), m_row(row), m_column(column)
{
}

QModelIndex ListCellAccessible::index() const
{
    // Header kinds carry -1 in one coordinate, so they get an invalid index here.
    return m_view && m_view->model() ? m_view->model()->index(m_row, m_column, m_view->rootIndex()) : QModelIndex();
}

bool ListCellAccessible::isValid() const
{
    if (!m_view || !m_view->model())
        return false;
    switch (m_kind) {
    case Kind::Item:
        return index().isValid();
    case Kind::ColumnHeader:
        // A header's other coordinate is -1, so only the upper bound is checked; a column removed
        // after the cell was made turns the cell invalid.
        return m_column < m_view->model()->columnCount(m_view->rootIndex());
    case Kind::RowHeader:
        return m_row < m_view->model()->rowCount(m_view->rootIndex());
    case Kind::Corner:
        return true;
    }
    return false;
}

QWindow *ListCellAccessible::window() const
{
    QAccessibleInterface *list = parent();
    return list ? list->window() : nullptr;
}

QAccessibleInterface *ListCellAccessible::parent() const
{
    // The parent is whatever interface the view has registered, which is the list interface once
    // the factory is installed.
    return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
}

QString ListCellAccessible::text(QAccessible::Text t) const
{
    // Only the name carries text; every other text kind is empty.
    if (!isValid() || t != QAccessible::Name)
        return {};
    switch (m_kind) {
    case Kind::Item:
        return index().data(Qt::DisplayRole).toString();
    case Kind::ColumnHeader:
        return m_view->model()->headerData(m_column, Qt::Horizontal).toString();
    case Kind::RowHeader:
        return m_view->model()->headerData(m_row, Qt::Vertical).toString();
    case Kind::Corner:
        return {};
    }
    return {};
}

QRect ListCellAccessible::itemRect() const
{
    // visualRect is in viewport coordinates and is null for an index with no place, so the result
    // is moved to global coordinates only when it exists.
    QRect r = m_view->visualRect(index());
    if (r.isNull())
        return {};
    return r.translated(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
}

QRect ListCellAccessible::columnHeaderRect() const
{
    const QHeaderView *header = m_view->horizontalHeader();
    if (header->isHidden())
        return {};
    // The section's x position in the header's viewport is mapped to global coordinates; the rect
    // is as tall as the header.
    const QPoint topLeft = header->mapToGlobal(QPoint(header->sectionViewportPosition(m_column), 0));
    return QRect(topLeft, QSize(header->sectionSize(m_column), header->height()));
}

QRect ListCellAccessible::rect() const
{
    if (!isValid())
        return {};
    if (m_kind == Kind::Item)
        return itemRect();
    if (m_kind == Kind::ColumnHeader)
        return columnHeaderRect();
    return {}; // the row headers and their corner are hidden
}

QAccessible::Role ListCellAccessible::role() const
{
    switch (m_kind) {
    case Kind::Item:
        return QAccessible::Cell;
    case Kind::ColumnHeader:
        return QAccessible::ColumnHeader;
    case Kind::RowHeader:
        return QAccessible::RowHeader;
    case Kind::Corner:
        // The corner has no header role of its own, so it is reported as a plain pane.
        return QAccessible::Pane;
    }
    return QAccessible::Cell;
}

bool ListCellAccessible::checkable() const
{
    const QModelIndex cell = index();
    // The flag alone is not enough: the model must also return a check state value.
    return (cell.flags() & Qt::ItemIsUserCheckable) && cell.data(Qt::CheckStateRole).isValid();
}

QAccessible::State ListCellAccessible::state() const
{
    QAccessible::State st;
    if (!isValid())
        return st;
    const QRect shown = rect();
    const QRect list(m_view->mapToGlobal(QPoint(0, 0)), m_view->size());
    // A cell scrolled out of the view, or with no rect (such as the row headers), is reported as
    // invisible.
    st.invisible = shown.isEmpty() || !list.intersects(shown);
    // Headers report only validity and visibility.
    if (m_kind != Kind::Item)
        return st;
    const QModelIndex cell = index();
    st.selected = isSelected();
    st.focused = m_view->currentIndex() == cell;
    st.checkable = checkable();
    // Partially checked counts as not checked.
    st.checked = st.checkable && cell.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Selection and focus states are offered only for selectable items.
    if (cell.flags() & Qt::ItemIsSelectable) {
        st.selectable = true;
        st.focusable = true;
        st.multiSelectable = m_view->selectionMode() == QAbstractItemView::MultiSelection;
        st.extSelectable = m_view->selectionMode() == QAbstractItemView::ExtendedSelection;
    }
    return st;
}

void *ListCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Only items expose the cell and action interfaces; every other type, and any header, gets
    // nullptr.
    if (m_kind == Kind::Item && type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface *>(this);
    if (m_kind == Kind::Item && type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

bool ListCellAccessible::isSelected() const
{
    return isValid() && m_kind == Kind::Item && m_view->selectionModel()
           && m_view->selectionModel()->isSelected(index());
}

QList<QAccessibleInterface *> ListCellAccessible::columnHeaderCells() const
{
    if (!isValid() || m_view->horizontalHeader()->isHidden())
        return {};
    QAccessibleInterface *list = parent();
    // With the corner as child 0, column 0's header is child 1.
    const int header = m_column + 1; // the header row comes first, after the corner
    QAccessibleInterface *cell = list ? list->child(header) : nullptr;
    return cell ? QList<QAccessibleInterface *>{cell} : QList<QAccessibleInterface *>{};
}

QStringList ListCellAccessible::actionNames() const
{
    return isValid() && checkable() ? QStringList{toggleAction()} : QStringList{};
}

void ListCellAccessible::doAction(const QString &actionName)
{
    // The checks are repeated because a reader may call with a name it has cached, or on a cell
    // whose row has gone.
    if (actionName != toggleAction() || !isValid() || !checkable())
        return;
    const QModelIndex cell = index();
    const bool on = cell.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // A cell that is not Checked, including one partially checked, becomes Checked; a Checked cell
    // becomes Unchecked.
    m_view->model()->setData(cell, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
