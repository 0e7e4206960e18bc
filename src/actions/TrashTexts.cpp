/*
 * Builds the user-facing texts for moving files to the trash: the question asked first, a refusal
 * line made of a path and one of the cause texts, and one summary of all failures, cut short so
 * the message box fits on a screen. Paths arrive as local 8-bit bytes and are decoded with
 * fromLocal8Bit.
 */
#include "actions/TrashTexts.h"

#include <QStringList>

namespace {

/// More lines than this make a message box taller than any screen.
constexpr qsizetype maxNamedFiles = 30;

QString failureLine(const PathFailure &failure)
{
    const QString path = QString::fromLocal8Bit(failure.path);
    if (failure.reason.isEmpty())
        return path;
    // A reason that already names the path is shown on its own, so the path does not appear twice
    // on the line.
    if (failure.reason.contains(path))
        return failure.reason;
    return path + QStringLiteral(": ") + failure.reason;
}

} // namespace

QString trashQuestion(qsizetype count, const QByteArray &firstPath)
{
    const QString path = QString::fromLocal8Bit(firstPath);
    if (count == 1)
        return QStringLiteral("Move the checked file to the trash?\n\n%1").arg(path);
    return QStringLiteral("Move the %1 checked files to the trash?\n\nThe first is %2")
        .arg(count)
        .arg(path);
}

QString trashRefusal(const QByteArray &path, const QString &cause)
{
    return QStringLiteral("Cannot move %1 to the trash: %2").arg(QString::fromLocal8Bit(path), cause);
}

QString trashCause(const SystemError &error)
{
    QString text = describe(error);
    // The first letter is lowered so the cause reads on after "to the trash: "; indexing text[0]
    // needs describe() to give at least one character.
    text[0] = text[0].toLower();
    return text;
}

QString trashRecheckCause(int code)
{
    return QStringLiteral("cannot look at it again: %1").arg(systemReason(code));
}

QString trashChangedCause()
{
    return QStringLiteral("it changed while it was being moved");
}

QString trashNoFreeNameCause(const QByteArray &trashFolder)
{
    return QStringLiteral("the trash folder %1 has no free name for it").arg(QString::fromLocal8Bit(trashFolder));
}

QString trashInvalidPathCause()
{
    return QStringLiteral("not a valid path");
}

QString trashStaysRestorable()
{
    return QStringLiteral("; it is in the trash and can be restored from there");
}

QString trashFailureMessage(const std::vector<PathFailure> &failures)
{
    const auto count = static_cast<qsizetype>(failures.size());
    QStringList lines;
    lines << (count == 1
                  ? QStringLiteral("1 file could not be moved to the trash and stays where it was:")
                  : QStringLiteral("%1 files could not be moved to the trash and stay where they were:")
                        .arg(count));
    lines << QString();
    // At most 30 failures are named. With 45 failures, the first 30 get their own line and "...
    // and 15 more." follows.
    for (qsizetype i = 0; i < count && i < maxNamedFiles; ++i)
        lines << failureLine(failures[static_cast<std::size_t>(i)]);
    if (count > maxNamedFiles)
        lines << QStringLiteral("... and %1 more.").arg(count - maxNamedFiles);
    return lines.join(QLatin1Char('\n'));
}
