#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <sys/types.h>

/// Creates a file in a folder (an open descriptor of it) that has no name yet,
/// so that a crash or a kill while it is written leaves nothing behind. Only
/// where the file system has no unnamed files does it get a hidden name made
/// from hiddenPrefix (one of OwnTemporaries'), given back in hiddenName and
/// locked while the descriptor is open: the caller removes that name on every
/// way out, and the next save or move into the folder removes one that a kill
/// left. Returns the open descriptor, or -1 with errno set.
int createUnnamedFile(int folder, mode_t mode, const QByteArray &hiddenPrefix,
                      QByteArray &hiddenName);

/// Gives a file made by createUnnamedFile without a hidden name its name in
/// folder (AT_FDCWD for a path), never replacing a file there: 0, EEXIST when
/// the name is taken, or another errno.
int nameUnnamedFile(int fd, int folder, const QByteArray &name);

/// Ways a test can take that this kernel and file system would not: the
/// hidden name of a file system without unnamed files, and naming through
/// /proc as on kernels where only a privileged user may name a descriptor.
/// The program leaves both false.
namespace UnnamedFileTesting {
extern bool noUnnamedFiles;
extern bool nameThroughProc;
} // namespace UnnamedFileTesting

/// Writes all of data to fd, going on after a short write or an interrupted
/// one: 0, or the errno that stopped it (ENOSPC for a write that takes nothing).
int writeFully(int fd, const char *data, qsizetype size);
