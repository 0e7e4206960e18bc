#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <unordered_map>

class QTableView;
class ListCellAccessible;

/// How a screen reader meets a list view: a table whose cells are its rows'
/// columns, numbered as the view numbers them in its focus and selection
/// events (a header row first, a header cell first in every row). Every cell
/// with a box is "checkable", and "checked" when it is ticked, and only such a
/// cell has an action, which ticks or clears the box: Qt's own cell gives every
/// cell, box or not, a Toggle action that selects it instead. Qt 6.4's AT-SPI
/// bridge passes "checkable" on for no object at all (its state mapping has
/// no line for it; 6.8.2's has), so over AT-SPI a row there shows only
/// "checked", when it is ticked.
class ListAccessible final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit ListAccessible(QTableView *view);
    ~ListAccessible() override;

    /// Installs the factory that hands this interface out for every QTableView;
    /// once per process, before any reader asks.
    static void install();

    QTableView *view() const;
    /// The logical child number of a cell of the view (-1 for the header row).
    int childIndex(int row, int column) const;

    // QAccessibleInterface
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

private:
    /// Deletes the cells handed out with this child number or a higher one.
    void dropCellsFrom(int firstIndex);

    /// Cells handed out so far, by child number; each lives until its number may mean another cell.
    mutable std::unordered_map<int, QAccessible::Id> m_cells;
};
