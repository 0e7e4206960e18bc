#pragma once

#include "actions/MoveFailure.h"

#include <QByteArray>

/// The path a file gets in a folder: the folder, one "/" unless the folder
/// already ends in one (as "/" does), and the source's name after its last "/".
QByteArray targetPathFor(const QByteArray &folder, const QByteArray &source);

/// The folder that holds a path: all before its last "/" ("/" for a name in the root).
QByteArray folderOf(const QByteArray &path);

/// Moves one regular file or symbolic link (exact path bytes; a link moves as
/// itself) into a folder without ever replacing a file of the same name there
/// and without ever losing it: a rename on the same file system, else a checked
/// copy put in place before the source is deleted. Anything else at the path
/// (a folder, a device) stays. On failure the source stays, nothing is left
/// behind in the folder, and the failure returned says what happened (empty
/// when the file moved; describe() in actions/MoveReasons.h words it).
MoveFailure moveFileInto(const QByteArray &source, const QByteArray &folder);
