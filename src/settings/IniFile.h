#pragma once

#include "base/UniqueFd.h"

#include <QByteArray>

/// Reads a settings file whole: 0, with its bytes (none for a file that does
/// not exist), or the errno that kept it from being read. Only ENOENT means
/// "no file": a file that cannot be looked at may still hold the user's values.
int readIniFile(const QByteArray &path, QByteArray &bytes);

/// The settings file held for one read, change and replace, so that programs
/// writing it at the same time keep each other's lines: an advisory lock
/// (flock) on the file itself, which the system lets go when the holder ends,
/// a kill included. A file that was put in place by rename while we waited is
/// locked afresh; a file system without such locks is written unlocked.
class IniFileLock final
{
public:
    explicit IniFileLock(QByteArray path) : m_path(std::move(path)) {}
    IniFileLock(const IniFileLock &) = delete;
    IniFileLock &operator=(const IniFileLock &) = delete;

    /// Waits a few seconds at most for the lock, creating an empty file where
    /// there is none, and reads the file: 0, or the errno (EWOULDBLOCK while
    /// another program holds the lock all that time).
    int lockAndRead(QByteArray &bytes);

private:
    int lockOpenFile();

    QByteArray m_path;
    UniqueFd m_descriptor; ///< closing it lets the lock go
};

/// Keeps bytes beside path as path.damaged (else .damaged.1, ...), never
/// replacing a file, readable by the owner only and on disk before it gets
/// its name: 0 or an errno.
int keepDamagedCopy(const QByteArray &path, const QByteArray &bytes);
