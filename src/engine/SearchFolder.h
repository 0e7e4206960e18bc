#pragma once

#include "base/Failure.h"
#include "engine/OpenedFolder.h"
#include "engine/SearchPorts.h"

#include <QByteArray>
#include <QList>
#include <QString>

/// What the walk could not read, and why: a folder whose files or sub-folders
/// it missed, or one entry of a folder (a file whose size, or an entry whose
/// type, could not be read). The walk passes it over and goes on with the rest.
struct SkippedEntry
{
    QByteArray path;     ///< its exact path bytes
    QString reason;      ///< what failed, e.g. "cannot open it: Permission denied"
    bool folder = true;  ///< a folder's listing; false for one entry of a folder
};

/// A walk that a failure ended (a bound that is not a number), with what
/// it had skipped until then, which are to be reported all the same.
class SearchFailure final : public Failure
{
public:
    SearchFailure(const QString &description, QList<SkippedEntry> skipped)
        : Failure(description), m_skipped(std::move(skipped)) {}

    /// What was passed over before the failure, in the order met.
    const QList<SkippedEntry> &skipped() const { return m_skipped; }

private:
    QList<SkippedEntry> m_skipped;
};

/// Searches an opened folder: its own files in listing order, then for each
/// sub-folder in listing order: yield, poll the stop flag, and (with
/// includeSubfolders) descend; inside a large folder it yields and polls too.
/// Symbolic links are neither followed nor listed; only regular files are
/// tested. Folders and entries that cannot be read are skipped and returned. Mounts of the
/// kernel's pseudo file systems (/proc, /sys, ...) below `folder` are not
/// entered, and with `sameFileSystem` no other mount either; neither is
/// reported. Throws SearchFailure when a bound is not a number, which ends
/// the walk of this folder; rows already sent stay sent.
QList<SkippedEntry> SearchFolder(const OpenedFolder &folder, bool includeSubfolders, CriterionSource &criteria,
                                  ResultSink &results, ProgressLine &progress, YieldAndStop &yieldAndStop,
                                  bool sameFileSystem = false);
