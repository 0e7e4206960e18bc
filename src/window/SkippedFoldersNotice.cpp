#include "window/SkippedFoldersNotice.h"

#include <QFile>

QString skippedFoldersNotice(const QList<SkippedFolder> &skipped)
{
    QString text = QStringLiteral("%1 folder(s) could not be read and were skipped:").arg(skipped.size());
    for (qsizetype i = 0; i < skipped.size() && i < skippedFoldersNamed; ++i)
        text += QStringLiteral("\r\n") + QFile::decodeName(skipped.at(i).path) + QStringLiteral(": ")
                + skipped.at(i).reason;
    if (skipped.size() > skippedFoldersNamed)
        text += QStringLiteral("\r\nand %1 more.").arg(skipped.size() - skippedFoldersNamed);
    return text;
}
