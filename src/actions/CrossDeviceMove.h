#pragma once

#include <QByteArray>
#include <QString>

/// Moves a regular file or a symbolic link (as a link) to another file system.
/// First makes sure the source can be taken out of its folder and the target
/// has room for the blocks the file really uses. A file is copied with its
/// holes, owner, mode, times and extended attributes into an unnamed file that
/// gets its name only when complete and flushed, never replacing anything.
/// The source goes only while its path still names the very file that was
/// copied, unchanged; if it changed meanwhile, both stay and the failure says
/// so; if it cannot be removed, the copy is taken back. On every other failure
/// nothing is left in the folder and the source stays.
bool crossDeviceMove(const QByteArray &source, const QByteArray &folder,
                     const QByteArray &target, QString *reason);
