#pragma once

#include <QAccessible>
#include <QPointer>

class QTableView;
class QModelIndex;

/// One cell of a list view as a screen reader meets it: a row's column, a
/// column's header, or one of the row headers (and their corner) that the
/// view keeps hidden but still counts in its event numbers.
class ListCellAccessible final : public QAccessibleInterface,
                                 public QAccessibleTableCellInterface,
                                 public QAccessibleActionInterface
{
public:
    enum class Kind { Item, ColumnHeader, RowHeader, Corner };

    ListCellAccessible(QTableView *view, Kind kind, int row, int column);

    Kind kind() const { return m_kind; }
    int row() const { return m_row; }
    int column() const { return m_column; }

    // QAccessibleInterface
    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface (items only)
    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // QAccessibleActionInterface: a cell with a check box ticks or clears it.
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QModelIndex index() const;
    bool checkable() const;
    QRect itemRect() const;
    QRect columnHeaderRect() const;

    QPointer<QTableView> m_view;
    Kind m_kind;
    int m_row;
    int m_column;
};
