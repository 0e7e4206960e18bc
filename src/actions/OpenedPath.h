#pragma once

#include "base/UniqueFd.h"

#include <QByteArray>
#include <fcntl.h>
#include <sys/stat.h>

/// Opens a folder by its path (O_PATH: to act in it, not to read it), however
/// long: open() refuses a path of PATH_MAX bytes or more, so such a path is
/// opened in pieces below that limit, each from the folder the last one opened.
/// Returns the descriptor, or -1 with errno set.
int openFolderPath(const QByteArray &path);

/// A file named by its folder, opened once, and its name in that folder: every
/// later call acts through the descriptor, so a folder or a link swapped into
/// the path meanwhile cannot redirect it.
struct EntryAt
{
    UniqueFd folder; ///< not valid when the folder could not be opened
    int error = 0;   ///< why it could not, taken at once: later calls may change errno
    QByteArray name;
};

/// Opens the folder that holds the path, and takes the name after its last "/".
EntryAt openEntry(const QByteArray &path);

/// What is at the path now, a link taken as itself, for a path of any length.
/// 0, or the errno of the failing call.
int lstatPath(const QByteArray &path, struct stat *info);
