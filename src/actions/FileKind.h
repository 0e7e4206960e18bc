#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

/// Whether a file action takes what has this mode: a regular file, or a
/// symbolic link taken as itself.
bool isFileOrLink(mode_t mode);

/// Why a file action leaves alone what has this mode: "it is a folder, not a
/// file" and the like. Empty for a regular file and for a symbolic link, which
/// the actions take as a link, never following it.
QString notAFileCause(mode_t mode);

/// The same for whatever is at the path now (looked at without following a
/// link). Empty too when nothing can be found there: the action then fails
/// on its own and says why.
QString notAFileCause(const QByteArray &path);
