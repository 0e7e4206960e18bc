/*
 * Builds the warning text for skipped entries: a heading with the count and kind, then up to
 * skippedFoldersNamed entries with their reasons, then a count of the rest. Lines are joined by CR
 * LF.
 */
#include "window/SkippedFoldersNotice.h"

#include <QFile>
#include <algorithm>

QString skippedFoldersNotice(const QList<SkippedEntry> &skipped)
{
    // An empty list counts as all folders, so its heading says "folder(s)".
    const bool onlyFolders
        = std::all_of(skipped.begin(), skipped.end(), [](const SkippedEntry &entry) { return entry.folder; });
    QString text = QStringLiteral("%1 %2 could not be read and were skipped:")
                       .arg(skipped.size())
                       .arg(onlyFolders ? QStringLiteral("folder(s)") : QStringLiteral("file(s) or folder(s)"));
    for (qsizetype i = 0; i < skipped.size() && i < skippedFoldersNamed; ++i)
        text += QStringLiteral("\r\n") + QFile::decodeName(skipped.at(i).path) + QStringLiteral(": ")
                + skipped.at(i).reason;
    if (skipped.size() > skippedFoldersNamed)
        text += QStringLiteral("\r\nand %1 more.").arg(skipped.size() - skippedFoldersNamed);
    return text;
}
