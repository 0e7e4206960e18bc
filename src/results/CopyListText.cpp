#include "CopyListText.h"

#include "ReportListModel.h"
#include "RowWalk.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace {
// The length of a cell as the window shows it, without decoding ASCII paths.
qint64 cellLength(const ReportListModel &list, qsizetype position, int column)
{
    if (column > 1)
        return list.subItem(position, column - 1).size();
    const QByteArrayView bytes = list.textView(position);
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
    return ascii ? bytes.size() : list.text(position).size();
}

// Widths are 64-bit: a path of any length widens its column instead of failing.
qint64 columnWidth(const ReportListModel &list, int column, const std::function<void()> &yield)
{
    qint64 width = 0;
    RowWalk walk(list);
    while (walk.next() != 0) {
        yield();
        const qsizetype position = walk.next();
        if (position == 0)
            break;
        width = std::max(width, cellLength(list, position, column));
        walk.visited(position);
    }
    return width;
}

QStringList rowCells(const ReportListModel &list, qsizetype position)
{
    QStringList cells{list.text(position)};
    for (int k = 1; k < list.columns(); ++k)
        cells.append(list.subItem(position, k));
    return cells;
}

// Appends one line; the cells were read before any yield, so a row that
// leaves the list meanwhile is still copied whole.
void appendLine(QString &text, const QStringList &cells, const std::vector<qint64> &widths,
                const std::function<void()> &yield)
{
    for (qsizetype c = 0; c < cells.size(); ++c) {
        yield();
        text.append(cells[c]);
        const qint64 width = std::size_t(c) < widths.size() ? widths[std::size_t(c)] : 0;
        if (width > cells[c].size())
            text.resize(text.size() + (width - cells[c].size()), u' ');
        text.append(u'\t');
    }
    if (!cells.isEmpty())
        text.chop(1);
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    text.truncate(end);
    text.append(u"\r\n");
}
}

std::optional<QString> CopyListText(const ReportListModel &list, const std::function<void()> &yield)
{
    if (list.count() == 0)
        return std::nullopt;
    std::vector<qint64> widths;
    const int columns = list.columns();
    for (int column = 1; column <= columns; ++column)
        widths.push_back(columnWidth(list, column, yield));

    QString text;
    RowWalk walk(list);
    while (walk.next() != 0) {
        yield();
        const qsizetype position = walk.next();
        if (position == 0)
            break;
        walk.visited(position);
        if (list.checked(position))
            appendLine(text, rowCells(list, position), widths, yield);
    }
    return text;
}
