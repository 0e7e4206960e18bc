#pragma once

#include <QByteArray>
#include <QStringList>
#include <ctime>
#include <sys/types.h>

/// What a path names, as far as a user can tell one file from another, and
/// how two such views differ.
namespace FileSnapshot {

/// The extended attribute that the fixtures carry.
constexpr const char *AttributeName = "user.origin";

struct FileState
{
    bool exists = false;
    QByteArray sha256; ///< the content's hash, shortened for messages
    qint64 size = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    ino_t inode = 0;
    nlink_t links = 0;
    timespec accessed = {};
    timespec modified = {};
    QByteArray attribute; ///< the AttributeName attribute, empty when there is none
};

/// The whole content, read without touching the access time.
QByteArray contentOf(const QByteArray &path);
QByteArray hashOf(const QByteArray &content);
/// The path itself (a link is not followed).
FileState stateOf(const QByteArray &path);

/// Which parts a comparison looks at besides content, owner, mode and attribute.
enum Compare { SameNode = 1, SameModified = 2, SameAccessed = 4, OneLink = 8 };
/// How `actual` differs from `expected` in the parts compared; empty when it does not.
QStringList differences(const FileState &expected, const FileState &actual, int compare);
/// Names in the folder besides the expected ones; with `oneHidden`, one
/// hidden name may stay (a kill between naming a replacement and the rename).
QStringList litter(const QByteArray &folder, const QStringList &expected, bool oneHidden);

} // namespace FileSnapshot
