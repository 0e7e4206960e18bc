#pragma once

#include "base/SystemError.h"
#include "base/UniqueFd.h"

#include <QByteArray>
#include <sys/stat.h>

/// Writes the whole new content of a file the way a careful editor saves.
///
/// A new file, or an ordinary file with one link, is written into an unnamed
/// file in the same folder and put in place by rename only once it is complete
/// and on disk: a failure leaves the earlier file whole and no litter. A kill
/// once the file has its hidden name (just before the rename) leaves that name,
/// which the next save or move into the folder removes (OwnTemporaries).
/// The replaced file's mode, owner, group, ACLs and other extended attributes
/// are kept where permitted (an attribute the file system refuses is left), its
/// set-id bits only together with the owner or group they belong to; a new
/// file gets the mode that the umask gives.
///
/// A device, a FIFO or a file with more than one link is written in place, so
/// the node and its other names stay; so is a writable file whose folder cannot
/// take a new file, and another's writable file in a shared (sticky) folder,
/// where only its owner may replace it. A symbolic link is followed: the file
/// it names gets the content and the link stays a link; a link that cannot be
/// read is refused, never taken for the file. A read-only file is refused.
class FileSave final
{
public:
    /// Prepares to save to path (its exact bytes); nothing happens until open().
    explicit FileSave(QByteArray path);
    /// Discards an unfinished save.
    ~FileSave();
    FileSave(const FileSave &) = delete;
    FileSave &operator=(const FileSave &) = delete;

    /// Starts the save; the failure when the file cannot be written ("open %1 for writing").
    SystemError open();
    /// Whether open() succeeded and neither commit() nor discard() has run since.
    bool isOpen() const { return m_descriptor.valid(); }
    /// Appends bytes; a failure ("write %1") unless all of them were written.
    SystemError write(const char *data, qsizetype size);
    /// Puts the content on disk and in place; a failure ("write %1") when
    /// that failed (a replacement then leaves the earlier file as it was),
    /// or, when only the flush of the new name failed, one that says the
    /// file was saved (see savedUnflushed()).
    SystemError commit();
    /// Gives up: a replacement leaves no trace; in place, what was written stays.
    void discard();

    /// Whether an ordinary file is rewritten in place, so that a failure leaves
    /// it partly new, partly old.
    bool rewritesInPlace() const { return m_inPlace && m_regular; }
    /// Whether the last commit() put the new file in place and only the
    /// flush of its folder failed: the file is saved, but a power loss
    /// may still bring back the earlier one.
    bool savedUnflushed() const { return m_savedUnflushed; }

private:
    // Each returns 0 or the errno that stopped it.
    int openTarget();
    int openInPlace();
    int openReplacement(const struct stat *existing);
    int openReplaced(const struct stat &existing);
    int keepOwnerAndMode();
    int nameTheTemporary();
    int commitInPlace();
    int commitReplacement();
    int syncFolder();
    SystemError failure(int code, const char *action) const;

    QByteArray m_path;
    QByteArray m_target;          ///< the path with symbolic links followed
    UniqueFd m_descriptor;
    UniqueFd m_folder;            ///< the target's folder, for a replacement
    UniqueFd m_replacedFile;      ///< O_PATH of the file a replacement takes the place of
    QByteArray m_temporaryName;   ///< a replacement's name in the folder, once it has one
    UniqueFd m_lockHolder;        ///< keeps the temporary's lock from its close to its rename
    bool m_inPlace = false;
    bool m_regular = false;
    bool m_replacing = false;     ///< a replacement that takes an existing file's place
    bool m_savedUnflushed = false;
    struct stat m_replaced {};
    qint64 m_written = 0;
};

/// Saves the whole content to path in one go, as FileSave does.
SystemError saveFile(const QByteArray &path, QByteArrayView content);
