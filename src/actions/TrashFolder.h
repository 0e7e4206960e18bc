#pragma once

#include "base/SystemError.h"
#include "base/UniqueFd.h"

#include <QByteArray>
#include <sys/stat.h>

/// The freedesktop.org trash folder that takes a file, opened: its files/ and
/// info/ folders, and how an info file there names the file's place.
struct TrashFolder
{
    UniqueFd files;     ///< files/, readable so that it can be flushed
    UniqueFd info;      ///< info/, likewise
    QByteArray path;    ///< the trash folder's own path, for messages
    QByteArray top;     ///< empty for the home trash; else the top folder that Path= is relative to
    bool absolute = true; ///< Path= holds the whole path (the home trash, or a path through a link)
};

/// Where the user's own trash lives: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
QByteArray homeTrashPath();

/// Finds, and makes where missing, the trash folder on the file's own file
/// system, so that the file goes there by a rename and never by a copy: the
/// home trash when it is on that file system, else $topdir/.Trash/$uid (only
/// where .Trash is a real, sticky folder) or else $topdir/.Trash-$uid.
/// `parent` is the opened folder that holds the file, `parentPath` its path,
/// `file` what the file is. Fails with the call that failed.
SystemError openTrashFor(int parent, const QByteArray &parentPath, const struct stat &file,
                         TrashFolder &trash);
