#include "window/MessageFit.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace {

const QString ellipsis = QStringLiteral("...");

// Whether a line may be broken between position-1 and position (never
// inside a surrogate pair).
bool splittable(const QString &line, qsizetype position)
{
    return !(line.at(position - 1).isHighSurrogate() && line.at(position).isLowSurrogate());
}

// The longest prefix length that fits width, at least one character.
qsizetype fittingLength(const QString &line, const QFontMetrics &metrics, int width)
{
    qsizetype low = 1, high = line.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(line.left(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    if (low < line.size() && !splittable(line, low))
        low = low > 1 ? low - 1 : low + 1;
    return low;
}

// Where to break a line that is too long: after the last blank that fits,
// else after the last "/", else where the width runs out.
qsizetype breakAt(const QString &line, qsizetype fits)
{
    for (const QChar separator : {QLatin1Char(' '), QLatin1Char('/')}) {
        const qsizetype at = line.lastIndexOf(separator, fits - 1);
        if (at > 0)
            return at + 1;
    }
    return fits;
}

QStringList wrapped(QString line, const QFontMetrics &metrics, int width)
{
    QStringList out;
    while (metrics.horizontalAdvance(line) > width) {
        const qsizetype at = breakAt(line, fittingLength(line, metrics, width));
        out.append(line.left(at));
        line.remove(0, at);
    }
    out.append(line);
    return out;
}

// A line shortened in the middle until it takes at most lines rows.
QStringList shortened(const QString &line, const QFontMetrics &metrics, int width, qsizetype lines)
{
    for (qsizetype room = qsizetype(width) * lines;; room -= std::max(width / 4, 1)) {
        const QStringList rows = wrapped(metrics.elidedText(line, Qt::ElideMiddle, int(std::max<qsizetype>(room, 1))),
                                         metrics, width);
        if (rows.size() <= lines || room <= 1)
            return rows.mid(0, lines);
    }
}

} // namespace

QString fitMessage(const QString &text, const QFontMetrics &metrics, QSize room)
{
    const int width = std::max(room.width(), metrics.horizontalAdvance(QStringLiteral("MMMM")));
    const qsizetype most = std::max(room.height() / std::max(metrics.lineSpacing(), 1), 3);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > most) { // keep the start and the end, the middle gives way
        const qsizetype tail = (most - 1) / 3;
        lines = lines.mid(0, most - 1 - tail) + QStringList{ellipsis} + lines.mid(lines.size() - tail);
    }
    QList<QStringList> rows;
    qsizetype total = 0;
    for (const QString &line : lines) {
        rows.append(wrapped(line, metrics, width));
        total += rows.last().size();
    }
    while (total > most) { // the line taking the most rows gives one up
        const auto longest = std::max_element(rows.begin(), rows.end(),
                                              [](const QStringList &a, const QStringList &b) { return a.size() < b.size(); });
        const qsizetype index = longest - rows.begin();
        const qsizetype keep = longest->size() - 1;
        total -= longest->size();
        rows[index] = shortened(lines.at(index), metrics, width, keep);
        total += rows.at(index).size();
    }
    QStringList out;
    for (const QStringList &row : rows)
        out += row;
    return out.join(QLatin1Char('\n'));
}
