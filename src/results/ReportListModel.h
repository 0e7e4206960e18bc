#pragma once

#include "engine/SizeUnit.h"
#include "results/TextStore.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <cstdint>
#include <vector>

/// A report-mode list (folder list or result list) over compact storage:
/// the rows' text bytes live in chunked storage, each row is a small record.
/// Positions in the list contract are 1-based, as the handlers count them;
/// a position outside 1..count() throws Failure.
class ReportListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    /// headers: one text per column; checkable: a user-checkable box in column 1.
    ReportListModel(const QStringList &headers, bool checkable, QObject *parent = nullptr);

    // --- the list contract ---
    /// Rows in the list, including those not yet handed to the views.
    qsizetype count() const;
    /// Appends a one-column row (folder list).
    void appendRow(const QByteArray &text);
    /// Appends a result row; its sub-item 1 is the size text in that unit.
    void appendRow(const QByteArray &text, std::uint64_t size, SizeUnit unit);
    QString text(qsizetype position) const;        ///< decoded for display
    QByteArray textBytes(qsizetype position) const; ///< exact bytes, for file actions
    /// The exact bytes without a copy; valid only until the list next changes.
    QByteArrayView textView(qsizetype position) const;
    /// Sub-item k (column k + 1): the size text for k = 1, empty when the row has no size.
    QString subItem(qsizetype position, int k) const;
    bool checked(qsizetype position) const;
    void setChecked(qsizetype position, bool on);
    /// An inclusive run of 1-based positions.
    struct PositionRange
    {
        qsizetype first;
        qsizetype last;
    };
    /// Ticks or clears every row of the ranges, given in any order, touching or
    /// overlapping: the views hear one change per contiguous run, so a million
    /// selected rows cost one notification. A range outside the list throws
    /// before any box changes.
    void setChecked(std::vector<PositionRange> ranges, bool on);
    void removeAt(qsizetype position);
    void removeAll();
    /// Removes many rows in one compaction and one notification to the views.
    /// The positions must rise strictly; any invalid one throws before a row goes.
    void removePositions(const std::vector<qsizetype> &risingPositions);
    int columns() const;
    QString headerText(int column) const;          ///< column is 1-based
    void setHeaderText(int column, const QString &text);

    /// A row's identity, stable while it stays in the list (rows added later get
    /// larger ids, so ids rise with position).
    std::uint64_t rowId(qsizetype position) const;
    /// The current position of a row id, or 0 when that row has left the list.
    qsizetype positionOf(std::uint64_t id) const;
    /// The position of the first row whose id is greater than id; count() + 1 when none is.
    qsizetype positionAfter(std::uint64_t id) const;

    /// Hands rows appended since the last flush to the views as one insertion.
    void flush();

    // --- QAbstractTableModel ---
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    /// Rows dragged out carry their paths as file URLs ("text/uri-list").
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    /// Copy only: a drop elsewhere must never take a file away from under the list.
    Qt::DropActions supportedDragActions() const override;

private:
    struct Row
    {
        std::uint64_t size;
        std::uint64_t id;
        TextStore::Ref ref;
        std::uint32_t length;
        SizeUnit unit;
        bool hasSize;
        bool checked;
    };
    const Row &rowAt(qsizetype position) const;
    void checkColumn(int column) const;
    void append(const QByteArray &text, const Row &record);
    void reserveForOneMore();
    void dropGarbage(std::uint64_t bytes);
    void compact();
    QString cellText(const Row &row, int column) const;

    QStringList m_headers;
    bool m_checkable;
    TextStore m_text;
    std::vector<Row> m_rows;
    std::uint64_t m_garbage = 0;  ///< bytes of removed rows still in m_text
    qsizetype m_published = 0;    ///< rows the views know of
    std::uint64_t m_nextId = 1;
};
