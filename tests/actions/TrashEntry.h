#pragma once

#include <QByteArray>
#include <QRegularExpression>

/// What a trash folder holds for one trashed file, as a desktop or trash-cli
/// that restores it reads it.
namespace TrashEntry {

/// What is wrong with the info file text for a file whose Path= must be
/// `place`; empty when it is complete and names that place.
inline QString infoProblem(const QByteArray &text, const QByteArray &place)
{
    static const QRegularExpression shape(QStringLiteral(
        "^\\[Trash Info\\]\\nPath=([^\\n]+)\\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\n$"));
    const QRegularExpressionMatch match = shape.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return QStringLiteral("the info file is not complete: \"%1\"").arg(QString::fromLatin1(text));
    const QByteArray named = QByteArray::fromPercentEncoding(match.captured(1).toLatin1());
    if (named != place)
        return QStringLiteral("Path= names %1 instead of %2")
            .arg(QString::fromLocal8Bit(named), QString::fromLocal8Bit(place));
    return {};
}

} // namespace TrashEntry
