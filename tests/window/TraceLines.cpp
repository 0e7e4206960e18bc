/*
 * Reads one strace log, tags each line by whether it comes before, between or after the driver's
 * two marker lines, and answers questions about the lines between them. phasedLines does the
 * reading. linesWithin filters its output, and injectedLine searches that. flushOrderProblem takes
 * lines from its caller and checks, by call order alone, that a save's new file was synced before
 * the rename that put it in place.
 */
#include "TraceLines.h"

#include <QFile>
#include <QRegularExpression>

namespace TraceLines {

QList<std::pair<Phase, QByteArray>> phasedLines(const QString &tracePath)
{
    QFile file(tracePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<std::pair<Phase, QByteArray>> lines;
    Phase phase = Phase::Before;
    // The phase follows the last marker seen, and marker lines themselves are dropped. A log that
    // ends in a newline leaves one empty last element, which is kept with the phase it falls in.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.contains(BeginMarker.toLatin1()))
            phase = Phase::Within;
        else if (line.contains(EndMarker.toLatin1()))
            phase = Phase::After;
        else
            lines.append({phase, line});
    }
    return lines;
}

QList<QByteArray> linesWithin(const QString &tracePath)
{
    QList<QByteArray> lines;
    for (const auto &[phase, line] : phasedLines(tracePath))
        if (phase == Phase::Within)
            lines << line;
    return lines;
}

QString flushOrderProblem(const QList<QByteArray> &lines)
{
    // Group 2 is the returned descriptor. The line must end in that number, so a failed openat
    // answering -1 with an error name does not count as a file made.
    static const QRegularExpression created(QStringLiteral(R"(openat\(.*(O_TMPFILE|\.dunmarrow-save-).*\)\s*= (\d+)$)"));
    static const QRegularExpression renamed(QStringLiteral(R"(\brenameat2?\()"));
    QString fd;
    bool flushed = false;
    for (const QByteArray &bytes : lines) {
        const QString line = QString::fromLatin1(bytes);
        if (const QRegularExpressionMatch match = created.match(line); match.hasMatch()) {
            fd = match.captured(2);
            // Each new file starts the check over, so only the last file made before the rename is
            // judged.
            flushed = false;
        } else if (!fd.isEmpty()
                   && line.contains(QRegularExpression(QStringLiteral(R"(\bf(data)?sync\(%1\)\s*= 0)").arg(fd)))) {
            flushed = true;
        } else if (line.contains(renamed)) {
            if (fd.isEmpty())
                return QStringLiteral("a rename, but no new file made before it");
            return flushed ? QString() : QStringLiteral("the new file was renamed into place before it was flushed");
        }
    }
    // Also the answer for an empty list.
    return QStringLiteral("no rename put the new file in place");
}

QByteArray injectedLine(const QString &tracePath)
{
    // Only calls between the markers are searched, and the first injected one is taken.
    for (const QByteArray &line : linesWithin(tracePath))
        if (line.contains("(INJECTED)"))
            return line;
    return {};
}

} // namespace TraceLines
