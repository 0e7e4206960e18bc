#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

/// Reading the strace output of one run of the file operation driver.
namespace TraceLines {

// The driver's marker calls: access() to paths that never exist.
inline const QString BeginMarker = QStringLiteral("\"/dunmarrow-operation-begins\"");
inline const QString EndMarker = QStringLiteral("\"/dunmarrow-operation-ends\"");

/// What older kernels answer a user without CAP_DAC_READ_SEARCH who
/// names an unnamed file by its descriptor (linkat with AT_EMPTY_PATH): the
/// operation must name it another way, and succeed. This kernel never refuses,
/// so only an injection reaches that way.
inline const QStringList NamingRefusals{QStringLiteral("error=ENOENT"), QStringLiteral("error=EPERM")};

/// Where a line of a trace lies against the operation's markers.
enum class Phase { Before, Within, After };
/// Each line of a trace but the markers, with where it lies; none when there is no trace.
QList<std::pair<Phase, QByteArray>> phasedLines(const QString &tracePath);
/// The lines of a trace between the operation's markers.
QList<QByteArray> linesWithin(const QString &tracePath);

/// Whether the file a save wrote was flushed before the rename that puts it
/// in place: empty, or what is wrong. No failed call or kill can show a
/// missing flush, only a power loss would; so the order of the calls is read.
QString flushOrderProblem(const QList<QByteArray> &lines);

/// The line of the call that was failed, empty when none was.
QByteArray injectedLine(const QString &tracePath);

} // namespace TraceLines
