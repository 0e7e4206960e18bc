#include "window/MessageFit.h"

#include <QFontMetrics>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

const QString ellipsis = QStringLiteral("...");
constexpr qsizetype RowsOfOneLine = 4;

bool pairAt(const QString &line, qsizetype i)
{
    return line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate();
}

/// Widths of a line's characters, measured one character at a time (each
/// kind once): measuring a 5,000-character line whole at every try would
/// shape it again each time. A character's width is measured over a run of
/// Scale of it, in 1/Scale pixels: whole pixels per character would drop the
/// fraction of each (7 for a glyph 7.19 wide), and a row of 70 of them would
/// come out 13 pixels wider than measured.
class LineMeasure final
{
public:
    static constexpr int Scale = 64;

    explicit LineMeasure(const QFontMetrics &metrics) : m_metrics(metrics) {}

    /// sums[k] is the width of the first k code units, in 1/Scale pixels; the
    /// two halves of a surrogate pair end at the same width.
    std::vector<int> prefixWidths(const QString &line)
    {
        std::vector<int> sums(std::size_t(line.size()) + 1, 0);
        for (qsizetype i = 0; i < line.size();) {
            const qsizetype n = pairAt(line, i) ? 2 : 1;
            const char32_t code = n == 2 ? QChar::surrogateToUcs4(line.at(i), line.at(i + 1)) : line.at(i).unicode();
            auto known = m_widths.constFind(code);
            if (known == m_widths.cend())
                known = m_widths.insert(code, m_metrics.horizontalAdvance(line.mid(i, n).repeated(Scale)));
            for (qsizetype k = 1; k <= n; ++k)
                sums[std::size_t(i + k)] = sums[std::size_t(i)] + *known;
            i += n;
        }
        return sums;
    }

private:
    const QFontMetrics &m_metrics;
    QHash<char32_t, int> m_widths;
};

// The end of the longest run from start that fits width: at least one
// character, never inside a surrogate pair.
qsizetype fittingEnd(const QString &line, const std::vector<int> &sums, qsizetype start, int width)
{
    const auto past = std::upper_bound(sums.begin() + start, sums.end(), sums[std::size_t(start)] + width);
    qsizetype end = qsizetype(past - sums.begin()) - 1;
    if (end <= start)
        end = start + (pairAt(line, start) ? 2 : 1);
    else if (end < line.size() && line.at(end).isLowSurrogate())
        --end;
    return end;
}

// Where to break a run that is too long: after its last blank, else after
// its last "/", else where the width runs out.
qsizetype breakBefore(const QString &line, qsizetype start, qsizetype end)
{
    for (const QChar separator : {QLatin1Char(' '), QLatin1Char('/')}) {
        const qsizetype at = line.lastIndexOf(separator, end - 1);
        if (at >= start && at + 1 < end)
            return at + 1;
    }
    return end;
}

QStringList wrapped(const QString &line, LineMeasure &measure, int width)
{
    const std::vector<int> sums = measure.prefixWidths(line);
    QStringList rows;
    qsizetype start = 0;
    while (sums.back() - sums[std::size_t(start)] > width) {
        const qsizetype end = breakBefore(line, start, fittingEnd(line, sums, start, width));
        rows.append(line.mid(start, end - start));
        start = end;
    }
    rows.append(line.mid(start));
    return rows;
}

// The line with its middle replaced by "..." so that the rest is about width wide.
QString elided(const QString &line, LineMeasure &measure, int width)
{
    const std::vector<int> sums = measure.prefixWidths(line);
    const int half = width / 2;
    qsizetype head = qsizetype(std::upper_bound(sums.begin(), sums.end(), half) - sums.begin()) - 1;
    qsizetype tail = qsizetype(std::lower_bound(sums.begin(), sums.end(), sums.back() - half) - sums.begin());
    if (head > 0 && line.at(head).isLowSurrogate())
        --head;
    if (tail < line.size() && line.at(tail).isLowSurrogate())
        ++tail;
    return tail <= head ? line : line.left(head) + ellipsis + line.mid(tail);
}

// A line shortened in the middle until it takes at most lines rows.
QStringList shortened(const QString &line, LineMeasure &measure, int width, qsizetype lines)
{
    for (double room = 0.9 * double(width) * double(lines);; room *= 0.85) {
        const QStringList rows = wrapped(elided(line, measure, int(room)), measure, width);
        if (rows.size() <= lines || room < 1)
            return rows.mid(0, lines);
    }
}

// The most rows each line may keep so that all of them fit in most rows.
qsizetype rowsEach(const QList<QStringList> &rows, qsizetype most)
{
    qsizetype cap = 1;
    for (qsizetype tryCap = 1; tryCap <= most; ++tryCap) {
        qsizetype total = 0;
        for (const QStringList &row : rows)
            total += std::min(row.size(), tryCap);
        if (total > most)
            break;
        cap = tryCap;
    }
    return cap;
}

} // namespace

QString fitMessage(const QString &text, const QFontMetrics &metrics, QSize room)
{
    // Characters measured one by one may come out a little narrower than the
    // shaped line; one wide letter of margin keeps every row inside room.
    // Widths from here on are in the measure's 1/Scale pixels.
    const int width = LineMeasure::Scale * std::max(room.width() - metrics.horizontalAdvance(QLatin1Char('M')),
                                                    metrics.horizontalAdvance(QStringLiteral("MMMM")));
    const qsizetype most = std::max(room.height() / std::max(metrics.lineSpacing(), 1), 3);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > most) { // keep the start and the end, the middle gives way
        const qsizetype tail = (most - 1) / 3;
        lines = lines.mid(0, most - 1 - tail) + QStringList{ellipsis} + lines.mid(lines.size() - tail);
    }
    LineMeasure measure(metrics);
    QList<QStringList> rows;
    qsizetype total = 0;
    for (const QString &line : lines) {
        rows.append(wrapped(line, measure, width));
        total += rows.last().size();
    }
    // A path of thousands of bytes is read by its start and its file name: a
    // few rows of it say which file it is, a screenful says nothing more.
    const qsizetype cap = std::min(RowsOfOneLine, total > most ? rowsEach(rows, most) : RowsOfOneLine);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).size() > cap)
            rows[i] = shortened(lines.at(i), measure, width, cap);
    }
    QStringList out;
    for (const QStringList &row : rows)
        out += row;
    return out.join(QLatin1Char('\n'));
}
