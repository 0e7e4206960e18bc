// What the views see of the list: published rows, check boxes, headers.
#include "results/ReportListModel.h"

#include "results/FileUrl.h"

#include <QMimeData>
#include <QUrl>
#include <set>

int ReportListModel::rowCount(const QModelIndex &parent) const
{
    // Rows appended since the last flush stay hidden until flush() announces them. A valid parent
    // asks for children, which a flat table never has.
    return parent.isValid() ? 0 : int(m_published);
}

int ReportListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns();
}

QVariant ReportListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_published || index.column() >= columns())
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    // View columns are 0-based and list columns 1-based, so cellText and the checks below use
    // column.
    const int column = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, column);
    case Qt::UserRole:
        // UserRole gives the exact path bytes in column 1 and the numeric size in column 2 when
        // the row has one. Any other cell gives an invalid QVariant.
        if (column == 1)
            return m_text.view(row.ref, row.length).toByteArray();
        return row.hasSize && column == 2 ? QVariant(qulonglong(row.size)) : QVariant();
    case Qt::CheckStateRole:
        if (m_checkable && column == 1)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool ReportListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_checkable || role != Qt::CheckStateRole || !index.isValid() || index.column() != 0
        || index.row() >= m_published)
        return false;
    // Any value other than Qt::Checked clears the box, so a partially checked state reads as
    // unchecked.
    m_rows[std::size_t(index.row())].checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell can be dragged; mimeData turns the dragged rows into file URLs.
    Qt::ItemFlags flags =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
    if (m_checkable && index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Anything but a horizontal display header falls back to the base class, which numbers
    // vertical headers from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_headers.at(section);
}

QStringList ReportListModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData *ReportListModel::mimeData(const QModelIndexList &indexes) const
{
    std::set<int> rows; // a row selected in both columns goes once, in list order
    for (const QModelIndex &index : indexes) {
        // Indexes beyond the published rows are ignored, so only rows the views show are dragged.
        if (index.isValid() && index.row() < m_published)
            rows.insert(index.row());
    }
    QList<QUrl> urls;
    for (int row : rows)
        urls.append(fileUrl(textView(row + 1)));
    // The view that starts the drag takes ownership of the returned QMimeData.
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions ReportListModel::supportedDragActions() const
{
    return Qt::CopyAction;
}
