/*
 * Holds a result list's rows as records in a vector, with their texts in one byte store, addressed
 * by 1-based positions. Appended rows are not announced at once: m_published counts the rows that
 * views know, and flush announces the rest in one insert. removeAt and removeAll both flush first.
 * Each row gets a rising id that survives removals, so positionOf can find a row again by binary
 * search. Check changes notify views only for published rows.
 */
#include "results/ReportListModel.h"

#include "base/Failure.h"
#include "engine/SizeText.h"

#include <QFile>
#include <algorithm>
#include <limits>

ReportListModel::ReportListModel(const QStringList &headers, bool checkable, QObject *parent)
    : QAbstractTableModel(parent), m_headers(headers), m_checkable(checkable)
{
}

qsizetype ReportListModel::count() const
{
    return qsizetype(m_rows.size());
}

void ReportListModel::appendRow(const QByteArray &text)
{
    // A row appended without a size has hasSize false, so its second column stays empty.
    append(text, Row{0, 0, {}, 0, SizeUnit::Bytes, false, false});
}

void ReportListModel::appendRow(const QByteArray &text, std::uint64_t size, SizeUnit unit)
{
    append(text, Row{size, 0, {}, 0, unit, true, false});
}

void ReportListModel::append(const QByteArray &text, const Row &record)
{
    // A row stores its text length in 32 bits, so a longer text is refused before anything
    // changes.
    if (quint64(text.size()) > std::numeric_limits<std::uint32_t>::max())
        throw Failure(QStringLiteral("Cannot add a list row of %1 bytes: it is too long")
                          .arg(text.size()));
    reserveForOneMore();
    Row row = record;
    // Ids come from a counter that only rises, so m_rows stays sorted by id, which positionAfter
    // relies on.
    row.id = m_nextId++;
    row.length = std::uint32_t(text.size());
    row.ref = m_text.append(text);
    m_rows.push_back(row);
}

// Grows by a quarter instead of doubling: a million rows then never hold
// room for a million more.
void ReportListModel::reserveForOneMore()
{
    if (m_rows.size() < m_rows.capacity())
        return;
    // From a capacity of 4096, the next reserve asks for 4096 + 1024 + 1024 = 6144.
    m_rows.reserve(m_rows.capacity() + m_rows.capacity() / 4 + 1024);
}

const ReportListModel::Row &ReportListModel::rowAt(qsizetype position) const
{
    // Positions are 1-based: 0 and anything past count() throw.
    if (position < 1 || position > count())
        throw Failure(QStringLiteral("Invalid list position %1 of %2").arg(position).arg(count()));
    return m_rows[std::size_t(position - 1)];
}

QString ReportListModel::text(qsizetype position) const
{
    const Row &row = rowAt(position);
    const QByteArrayView bytes = m_text.view(row.ref, row.length);
    return QFile::decodeName(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

QByteArray ReportListModel::textBytes(qsizetype position) const
{
    return textView(position).toByteArray();
}

QByteArrayView ReportListModel::textView(qsizetype position) const
{
    const Row &row = rowAt(position);
    return m_text.view(row.ref, row.length);
}

QString ReportListModel::subItem(qsizetype position, int k) const
{
    const Row &row = rowAt(position);
    if (k < 1 || k >= columns())
        throw Failure(QStringLiteral("Invalid sub-item %1 of a list with %2 column(s)")
                          .arg(k).arg(columns()));
    // Sub-item k is column k + 1, so sub-item 1 is the size column.
    return cellText(row, k + 1);
}

QString ReportListModel::cellText(const Row &row, int column) const
{
    if (column == 1) {
        const QByteArrayView bytes = m_text.view(row.ref, row.length);
        return QFile::decodeName(QByteArray::fromRawData(bytes.data(), bytes.size()));
    }
    // Only column 2 of a sized row has text. It is formatted in the current default locale on each
    // call.
    if (column == 2 && row.hasSize)
        return sizeText(row.size, row.unit, QLocale());
    return QString();
}

bool ReportListModel::checked(qsizetype position) const
{
    return rowAt(position).checked;
}

void ReportListModel::setChecked(qsizetype position, bool on)
{
    // This call is made only for its range check, which throws before the row is changed.
    rowAt(position);
    m_rows[std::size_t(position - 1)].checked = on;
    // Views do not know rows past m_published, so no signal goes out for them.
    if (position <= m_published) {
        const QModelIndex cell = index(int(position - 1), 0);
        emit dataChanged(cell, cell, {Qt::CheckStateRole});
    }
}

void ReportListModel::setChecked(std::vector<PositionRange> ranges, bool on)
{
    for (const PositionRange &range : ranges) {
        if (range.first > range.last)
            throw Failure(QStringLiteral("Invalid list range %1 to %2").arg(range.first).arg(range.last));
        // Every range is checked before any row changes, so a bad range leaves all check states as
        // they were.
        rowAt(range.first);
        rowAt(range.last);
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const PositionRange &a, const PositionRange &b) { return a.first < b.first; });
    for (std::size_t i = 0; i < ranges.size();) {
        PositionRange run = ranges[i];
        // Ranges that overlap or touch merge into one run: 1-3 and 4-6 become 1-6, so each run
        // sends a single signal.
        for (++i; i < ranges.size() && ranges[i].first <= run.last + 1; ++i)
            run.last = std::max(run.last, ranges[i].last);
        for (qsizetype position = run.first; position <= run.last; ++position)
            m_rows[std::size_t(position - 1)].checked = on;
        // The signal is cut off at m_published, and a run that is wholly unpublished sends none.
        if (run.first <= m_published)
            emit dataChanged(index(int(run.first - 1), 0), index(int(std::min(run.last, m_published) - 1), 0),
                             {Qt::CheckStateRole});
    }
}

void ReportListModel::removeAt(qsizetype position)
{
    // Flushing first publishes every row, so the removal signal names a row that views already
    // know.
    flush();
    const std::uint32_t length = rowAt(position).length;
    const int row = int(position - 1);
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    m_published = count();
    dropGarbage(length);
    endRemoveRows();
}

void ReportListModel::removeAll()
{
    flush();
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    // Gives back the capacity that reserveForOneMore grew.
    m_rows.shrink_to_fit();
    m_text.clear();
    m_garbage = 0;
    m_published = 0;
    endResetModel();
}

int ReportListModel::columns() const
{
    return int(m_headers.size());
}

void ReportListModel::checkColumn(int column) const
{
    if (column < 1 || column > columns())
        throw Failure(QStringLiteral("Invalid column %1 of %2").arg(column).arg(columns()));
}

QString ReportListModel::headerText(int column) const
{
    checkColumn(column);
    return m_headers.at(column - 1);
}

void ReportListModel::setHeaderText(int column, const QString &text)
{
    checkColumn(column);
    m_headers[column - 1] = text;
    emit headerDataChanged(Qt::Horizontal, column - 1, column - 1);
}

std::uint64_t ReportListModel::rowId(qsizetype position) const
{
    return rowAt(position).id;
}

qsizetype ReportListModel::positionOf(std::uint64_t id) const
{
    // positionAfter(id - 1) finds the first row whose id is at least id. With ids 1, 2 and 5,
    // looking for 5 gives position 3. Looking for 4 also gives position 3, but that row's id is 5,
    // so the result is 0.
    const qsizetype position = positionAfter(id - 1);
    return position <= count() && m_rows[std::size_t(position - 1)].id == id ? position : 0;
}

qsizetype ReportListModel::positionAfter(std::uint64_t id) const
{
    const auto after = std::upper_bound(m_rows.begin(), m_rows.end(), id,
                                        [](std::uint64_t wanted, const Row &row) { return wanted < row.id; });
    return qsizetype(after - m_rows.begin()) + 1;
}

void ReportListModel::flush()
{
    if (m_published == count())
        return;
    // In model indices these are rows m_published to count() - 1: the appended rows that views do
    // not know yet.
    beginInsertRows({}, int(m_published), int(count() - 1));
    m_published = count();
    endInsertRows();
}
