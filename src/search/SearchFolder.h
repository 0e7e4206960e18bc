#pragma once

#include "OpenedFolder.h"
#include "SearchPorts.h"

#include <QByteArray>
#include <QList>
#include <QString>

/// A folder whose files or sub-folders the walk could not read, and why; the
/// walk passes it over and goes on with the rest of the tree.
struct SkippedFolder
{
    QByteArray path;   ///< the folder's exact path bytes
    QString reason;    ///< what failed, e.g. "cannot open it: Permission denied"
};

/// Searches an opened folder: its own files in listing order, then for each
/// sub-folder in listing order: yield, poll the stop flag, and (with
/// includeSubfolders) descend. Symbolic links are neither followed nor listed;
/// only regular files are tested. Folders that cannot be read are skipped and
/// returned. Throws Failure when a bound is not a number, which ends the walk
/// of this folder; rows already sent stay sent.
QList<SkippedFolder> SearchFolder(const OpenedFolder &folder, bool includeSubfolders, CriterionSource &criteria,
                                  ResultSink &results, ProgressLine &progress, YieldAndStop &yieldAndStop);
