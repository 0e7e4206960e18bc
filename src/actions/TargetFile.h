#pragma once

#include "base/SystemError.h"
#include "base/UniqueFd.h"

#include <QByteArray>

/// The copy that a move writes into the chosen folder. It has no name until
/// it is complete (an unnamed O_TMPFILE file), so a crash or a kill at any
/// moment leaves nothing in the folder. Only on a file system without unnamed
/// files does it live under a hidden temporary name, removed on every way out
/// that the process survives and locked while it is written, so that after a
/// kill the next save or move into the folder removes it (OwnTemporaries).
class TargetFile final
{
public:
    TargetFile() = default;
    TargetFile(const TargetFile &) = delete;
    TargetFile &operator=(const TargetFile &) = delete;
    ~TargetFile();

    /// Creates the file in the open folder (which must stay open while this
    /// lives; `folderPath` names it in messages), open for writing, readable
    /// by this process only until the move gives it the source's owner and mode.
    SystemError create(int folder, const QByteArray &folderPath);
    /// The open file.
    int fd() const { return m_fd.get(); }
    /// Gives the complete file its name in the folder, never replacing
    /// anything: the code is EEXIST when the name is taken.
    SystemError place(const QByteArray &name);
    /// Removes the placed file again, but only while the name still holds
    /// this very file; true when it is gone.
    bool takeBack(const QByteArray &name) const;

private:
    int placeNamed(const QByteArray &name);

    int m_folder = -1;      ///< the folder the copy is made in, owned by the caller
    QByteArray m_folderPath;
    UniqueFd m_fd;
    QByteArray m_temporary; ///< the hidden name in that folder, only where unnamed files are not supported
    bool m_placed = false;
};

/// Makes sure the names in an open folder (`path` names it in messages) are
/// on disk. `sameFileSystem` is an open file there (-1 if none), flushed with
/// its whole file system instead where the folder itself cannot be flushed
/// (opened without read access, or a file system that does not flush folders).
SystemError flushFolder(int folder, const QByteArray &path, int sameFileSystem);
