#pragma once

#include <QByteArray>
#include <QString>

/// Moves a regular file to another file system: copies it to a temporary name
/// in the folder, flushes it, checks its size, keeps its mode and modification
/// time, puts it at the target without replacing anything, and only then
/// deletes the source (quietly: a source that cannot be deleted stays as a
/// second copy). On failure the temporary is removed and the source stays.
bool crossDeviceMove(const QByteArray &source, const QByteArray &folder,
                     const QByteArray &target, QString *reason);
