#pragma once

#include "base/SystemError.h"

#include <QByteArray>
#include <QtGlobal>
#include <sys/types.h>

/// Why one move failed, as its code saw it: what happened, the call that
/// failed where one did, the file and the chosen folder, and what the text
/// needs beyond those. Many failures are no single call's (a name already
/// taken, a file that changed meanwhile), so this carries the kind of failure
/// and describe() (actions/MoveReasons.h) makes the one line the user reads.
/// Empty (kind None) means the file moved.
struct MoveFailure
{
    enum Kind {
        None,
        SystemCall,      ///< one call failed: `call` names what was done to which path
        NotAPath,        ///< the source is no path of a file (empty, or ending in "/")
        NameTaken,       ///< a file of that name is already in the folder
        NotAFile,        ///< a folder, a device, a pipe or a socket: `mode` says which
        Changed,         ///< the source changed while it was being moved, and stays
        ChangedCopyKept, ///< the same once the copy was in place: the copy stays too
        SwappedIn,       ///< what took the source's place was moved, and could not go back
        SharedFolder,    ///< a shared folder where only an owner may take the file out
        NoRoom,          ///< the folder's file system has less room than the file takes
        Vanished,        ///< other hands moved or removed the source; the copy stays
        Unchecked,       ///< the source could not be looked at before its removal
        NotFlushed,      ///< the copy's new name could not be made sure on disk
        NotRemoved,      ///< the copy is in place but the source would not go
    };

    Kind kind = None;
    SystemError call{};         ///< the failed call; the last three kinds word it their own way
    QByteArray source{};        ///< the file's path
    QByteArray folder{};        ///< the chosen folder's path
    mode_t mode = 0;            ///< NotAFile: what is at the source's path
    qint64 needed = 0;          ///< NoRoom: the bytes the file takes
    qint64 free = 0;            ///< NoRoom: the bytes free there
    bool copyTakenBack = false; ///< after the copy was in place: whether it was removed again

    explicit operator bool() const { return kind != None; }
};
