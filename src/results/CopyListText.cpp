#include "results/CopyListText.h"

#include "results/ReportListModel.h"
#include "results/RowWalk.h"

#include <algorithm>
#include <vector>

namespace {
bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// The length of a cell as the window shows it, without decoding ASCII paths.
qint64 cellLength(const ReportListModel &list, qsizetype position, int column)
{
    if (column > 1)
        return list.subItem(position, column - 1).size();
    const QByteArrayView bytes = list.textView(position);
    return isAscii(bytes) ? bytes.size() : list.text(position).size();
}

// Widths are 64-bit: a path of any length widens its column instead of failing.
qint64 columnWidth(const ReportListModel &list, int column, const std::function<void()> &yield)
{
    qint64 width = 0;
    RowWalk(list).forEachRow(yield, [&](qsizetype position) {
        width = std::max(width, cellLength(list, position, column));
    });
    return width;
}

// Appends one cell and returns its length; ASCII paths go in without decoding.
qint64 appendCell(QString &text, const ReportListModel &list, qsizetype position, int column)
{
    if (column == 1) {
        const QByteArrayView bytes = list.textView(position);
        if (isAscii(bytes)) {
            text.append(QLatin1StringView(bytes.data(), bytes.size()));
            return bytes.size();
        }
    }
    const QString cell = column == 1 ? list.text(position) : list.subItem(position, column - 1);
    text.append(cell);
    return cell.size();
}

// Appends one checked row's line: every column but the last padded to its
// width and followed by TAB, trailing blanks trimmed, CR LF.
void appendLine(QString &text, const ReportListModel &list, qsizetype position,
                const std::vector<qint64> &widths)
{
    const int columns = list.columns();
    for (int c = 1; c <= columns; ++c) {
        const qint64 length = appendCell(text, list, position, c);
        const qint64 width = std::size_t(c) <= widths.size() ? widths[std::size_t(c - 1)] : 0;
        if (width > length)
            text.resize(text.size() + (width - length), u' ');
        text.append(u'\t');
    }
    if (columns > 0)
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
    RowWalk(list).forEachRow(yield, [&](qsizetype position) {
        if (!list.checked(position))
            return;
        // The line is read before its cells' yields, so a row that leaves the
        // list meanwhile is still copied whole and never mixed with another.
        appendLine(text, list, position, widths);
        for (int c = 1; c <= list.columns(); ++c)
            yield();
    });
    return text;
}
