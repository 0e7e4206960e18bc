/*
 * Presents a QTableView to screen readers as a table whose children are numbered row by row, with
 * one header row and one header column in front, so the number is (row + 1) × (columns + 1) +
 * column + 1. A factory installed once hands this interface out for plain QTableView objects.
 * Cells are made lazily by child(), registered with QAccessible and kept by number in m_cells. The
 * cell lookups in cellAt, focusChild, childAt and selectedCells go through child(), so a number
 * yields the same cell object until modelChange or the destructor drops it. Selection queries and
 * row selection go straight to the view's selection model.
 */
#include "window/ListAccessible.h"

#include "window/ListCellAccessible.h"

#include <QHeaderView>
#include <QTableView>

namespace {
QAccessibleInterface *listFactory(const QString &className, QObject *object)
{
    // Only the class itself: a subclass may bring an interface of its own.
    if (className != QLatin1String("QTableView"))
        return nullptr;
    // The cast guards against an object that reports the class name without being a QTableView.
    auto *view = qobject_cast<QTableView *>(object);
    return view ? new ListAccessible(view) : nullptr;
}
} // namespace

// The view becomes object(), which view() casts back.
ListAccessible::ListAccessible(QTableView *view) : QAccessibleWidget(view, QAccessible::Table) {}

ListAccessible::~ListAccessible()
{
    // Deletes every cell handed out, so no registered cell outlives its list.
    dropCellsFrom(0);
}

void ListAccessible::install()
{
    // A static local is initialized once per process, so repeated calls install the factory only
    // once.
    static const bool installed = [] {
        // Factories installed later are asked first, so this one comes before Qt's.
        QAccessible::installFactory(listFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QTableView *ListAccessible::view() const
{
    return static_cast<QTableView *>(object());
}

// The hidden row headers count as the first column and the column headers as
// the first row, as in the view's own focus and selection events.
int ListAccessible::childIndex(int row, int column) const
{
    // With 3 columns, row 0 column 0 is 1 × 4 + 0 + 1 = 5, and the header row takes 0 to 3: the
    // corner is 0 and column c's header is c + 1.
    return (row + 1) * (columnCount() + 1) + column + 1;
}

int ListAccessible::childCount() const
{
    // For 2 rows and 3 columns this gives 3 × 4 = 12, counting the corner and headers; with no
    // model there are no children.
    return view()->model() ? (rowCount() + 1) * (columnCount() + 1) : 0;
}

QAccessibleInterface *ListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // A cell made before is looked up by its registered id, so a reader keeps meeting the same
    // object.
    if (const auto found = m_cells.find(index); found != m_cells.end())
        return QAccessible::accessibleInterface(found->second);
    // This decodes the number: with 3 columns, 5 gives row 0, column 0 (an item), 2 gives row -1,
    // column 1 (a column header), and 4 gives row 0, column -1 (a row header).
    const int row = index / (columnCount() + 1) - 1;
    const int column = index % (columnCount() + 1) - 1;
    using Kind = ListCellAccessible::Kind;
    const Kind kind = row < 0 ? (column < 0 ? Kind::Corner : Kind::ColumnHeader)
                              : (column < 0 ? Kind::RowHeader : Kind::Item);
    auto *cell = new ListCellAccessible(view(), kind, row, column);
    // The cell is registered so that dropCellsFrom can delete it later by its id; m_cells is
    // mutable because this method is const.
    m_cells.emplace(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

int ListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *cell = dynamic_cast<const ListCellAccessible *>(child);
    // A cell whose parent is another list's interface gets -1.
    if (!cell || cell->parent() != this)
        return -1;
    return childIndex(cell->row(), cell->column());
}

QAccessibleInterface *ListAccessible::childAt(int x, int y) const
{
    const QPoint inRows = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(inRows);
    // The containment test matters because indexAt is given a point mapped into the viewport even
    // when that point lies outside it.
    if (index.isValid() && view()->viewport()->rect().contains(inRows))
        return cellAt(index.row(), index.column());
    const QHeaderView *header = view()->horizontalHeader();
    const QPoint inHeader = header->mapFromGlobal(QPoint(x, y));
    if (!header->isHidden() && header->rect().contains(inHeader)) {
        const int column = header->logicalIndexAt(inHeader);
        // A column header's child number is its column plus one, since the corner is 0. Points
        // over neither the rows nor the header give null.
        return column >= 0 ? child(column + 1) : nullptr;
    }
    return nullptr;
}

QAccessibleInterface *ListAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    // The focused cell is the view's current index, whether or not it is selected.
    return current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
}

void *ListAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface *ListAccessible::cellAt(int row, int column) const
{
    // Without this range check an out-of-range column would wrap into the next row: with 3
    // columns, childIndex(0, 3) = 8, which is row 1's header cell.
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    return child(childIndex(row, column));
}

int ListAccessible::selectedCellCount() const
{
    // Counts selected indexes, so one whole row over 3 columns counts as 3.
    return view()->selectionModel() ? int(view()->selectionModel()->selectedIndexes().size()) : 0;
}

QList<QAccessibleInterface *> ListAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    if (view()->selectionModel()) {
        for (const QModelIndex &index : view()->selectionModel()->selectedIndexes())
            cells.append(cellAt(index.row(), index.column()));
    }
    return cells;
}

QString ListAccessible::columnDescription(int column) const
{
    return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
}

QString ListAccessible::rowDescription(int row) const
{
    return view()->model() ? view()->model()->headerData(row, Qt::Vertical).toString() : QString();
}

int ListAccessible::selectedRowCount() const
{
    // Counts only rows that selectedRows reports, that is, rows selected in every column.
    return int(selectedRows().size());
}

int ListAccessible::columnCount() const
{
    // Counts are taken under the view's root index.
    return view()->model() ? view()->model()->columnCount(view()->rootIndex()) : 0;
}

int ListAccessible::rowCount() const
{
    return view()->model() ? view()->model()->rowCount(view()->rootIndex()) : 0;
}

QList<int> ListAccessible::selectedRows() const
{
    QList<int> rows;
    if (view()->selectionModel()) {
        for (const QModelIndex &index : view()->selectionModel()->selectedRows())
            rows.append(index.row());
    }
    return rows;
}

bool ListAccessible::isRowSelected(int row) const
{
    return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, view()->rootIndex());
}

bool ListAccessible::selectRow(int row)
{
    // A view that allows no selection refuses the request.
    if (!view()->model() || !view()->selectionModel() || row < 0 || row >= rowCount()
        || view()->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    // In single selection the previous row is cleared first; otherwise the row is added. The Rows
    // flag spreads the selection from column 0 across the row.
    const auto flags = view()->selectionMode() == QAbstractItemView::SingleSelection
                           ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select;
    view()->selectionModel()->select(view()->model()->index(row, 0, view()->rootIndex()),
                                     flags | QItemSelectionModel::Rows);
    return true;
}

bool ListAccessible::unselectRow(int row)
{
    // Unlike selectRow, this does not check the view's selection mode.
    if (!view()->model() || !view()->selectionModel() || row < 0 || row >= rowCount())
        return false;
    view()->selectionModel()->select(view()->model()->index(row, 0, view()->rootIndex()),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

// A cell stands for a row and column by number. Rows that come or go move the
// numbers of the rows below them, whose cells are dropped and made again when
// asked; the rows above keep theirs, so the row a reader is on stays alive
// while results stream in below it. A change of the columns drops them all; a
// change of data keeps them.
void ListAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    switch (event->modelChangeType()) {
    case QAccessibleTableModelChangeEvent::DataChanged:
        // Data changes keep every cell, because a cell reads its data afresh each time it is
        // asked.
        return;
    case QAccessibleTableModelChangeEvent::RowsInserted:
    case QAccessibleTableModelChangeEvent::RowsRemoved:
        // Rows inserted at row 5 with 3 columns drop cells from 6 × 4 = 24, which is row 5's
        // header; the cells of rows 0 to 4 stay. The max guards against a negative first row.
        dropCellsFrom(std::max(0, (event->firstRow() + 1) * (columnCount() + 1)));
        return;
    default:
        // Column changes, resets and any other kind of change renumber everything.
        dropCellsFrom(0);
    }
}

void ListAccessible::dropCellsFrom(int firstIndex)
{
    for (auto cell = m_cells.begin(); cell != m_cells.end();) {
        if (cell->first >= firstIndex) {
            QAccessible::deleteAccessibleInterface(cell->second);
            // erase returns the next iterator, so the loop advances without touching the erased
            // entry.
            cell = m_cells.erase(cell);
        } else {
            ++cell;
        }
    }
}
