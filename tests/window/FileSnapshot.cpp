/*
 * Captures what a path shows a user (content hash, size, owner, mode, inode, link count, times and
 * one extended attribute) in a FileState, and turns two such states into readable difference
 * lines. stateOf reads the path itself with lstat and hashes its content through contentOf and
 * hashOf. differences always compares content, owner and mode, checks the attribute, and adds the
 * parts chosen by the Compare flags. litter reports folder entries that no one expected.
 */
#include "FileSnapshot.h"

#include <QCryptographicHash>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileSnapshot {
namespace {

// differences needs this, since timespec has no equality operator of its own.
bool operator==(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

QString timeText(const struct timespec &t)
{
    // Nanoseconds are padded to nine digits, so 5 s and 42 ns prints "5.000000042".
    return QStringLiteral("%1.%2").arg(t.tv_sec).arg(t.tv_nsec, 9, 10, QLatin1Char('0'));
}

QStringList namesIn(const QByteArray &folder)
{
    QStringList names;
    DIR *dir = ::opendir(folder.constData());
    // A folder that cannot be opened yields one descriptive entry, which litter then reports as
    // left over, so the failure shows up in the test.
    if (!dir)
        return {QStringLiteral("(cannot list %1)").arg(QString::fromLocal8Bit(folder))};
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QString::fromLocal8Bit(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    }
    ::closedir(dir);
    return names;
}

QString attributeText(const QByteArray &value)
{
    // A missing attribute and an empty one both show as "(none)" and compare equal.
    return value.isEmpty() ? QStringLiteral("(none)") : QString::fromUtf8(value);
}

} // namespace

QByteArray contentOf(const QByteArray &path)
{
    QByteArray content;
    // Without touching the access time, which the moved copy must keep.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOATIME | O_CLOEXEC);
    // On open failure the content is empty and hashes like an empty file.
    if (fd < 0)
        return content;
    char buffer[65536];
    ssize_t n;
    // A read error ends the loop just as end of file does, keeping what was read so far.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, n);
    ::close(fd);
    return content;
}

QByteArray hashOf(const QByteArray &content)
{
    // Only the first 16 hex digits (8 bytes of the hash) are kept, enough to tell contents apart
    // in a message.
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().left(16);
}

FileState stateOf(const QByteArray &path)
{
    FileState state;
    struct stat info;
    // When lstat fails, exists stays false and every other field keeps its default.
    if (::lstat(path.constData(), &info) != 0)
        return state;
    state.exists = true;
    state.size = info.st_size;
    state.uid = info.st_uid;
    state.gid = info.st_gid;
    state.mode = info.st_mode;
    state.inode = info.st_ino;
    state.links = info.st_nlink;
    state.accessed = info.st_atim;
    state.modified = info.st_mtim;
    state.sha256 = hashOf(contentOf(path));
    char value[256];
    const ssize_t n = ::lgetxattr(path.constData(), AttributeName, value, sizeof value);
    // On any failure, whether there is no such attribute or the value is over 256 bytes, attribute
    // stays empty.
    if (n >= 0)
        state.attribute = QByteArray(value, n);
    return state;
}

QStringList differences(const FileState &expected, const FileState &actual, int compare)
{
    // A missing actual file gives this single entry and no other; expected.exists is not looked
    // at.
    if (!actual.exists)
        return {QStringLiteral("missing")};
    QStringList found;
    const auto differ = [&](bool same, const QString &what, const QString &want, const QString &got) {
        if (!same)
            found << QStringLiteral("%1 %2 instead of %3").arg(what, got, want);
    };
    differ(expected.sha256 == actual.sha256, QStringLiteral("content"),
           QStringLiteral("%1 (%2 bytes)").arg(QString::fromLatin1(expected.sha256)).arg(expected.size),
           QStringLiteral("%1 (%2 bytes)").arg(QString::fromLatin1(actual.sha256)).arg(actual.size));
    differ(expected.uid == actual.uid && expected.gid == actual.gid, QStringLiteral("owner"),
           QStringLiteral("%1:%2").arg(expected.uid).arg(expected.gid),
           QStringLiteral("%1:%2").arg(actual.uid).arg(actual.gid));
    differ(expected.mode == actual.mode, QStringLiteral("mode"), QString::number(expected.mode, 8),
           QString::number(actual.mode, 8));
    differ(expected.attribute == actual.attribute, QStringLiteral("attribute"),
           attributeText(expected.attribute), attributeText(actual.attribute));
    if (compare & SameNode)
        differ(expected.inode == actual.inode, QStringLiteral("inode"), QString::number(expected.inode),
               QString::number(actual.inode));
    if (compare & SameModified)
        differ(expected.modified == actual.modified, QStringLiteral("modification time"),
               timeText(expected.modified), timeText(actual.modified));
    if (compare & SameAccessed)
        differ(expected.accessed == actual.accessed, QStringLiteral("access time"),
               timeText(expected.accessed), timeText(actual.accessed));
    // Only the actual link count is checked, against 1.
    if (compare & OneLink)
        differ(actual.links == 1, QStringLiteral("links"), QStringLiteral("1"),
               QString::number(actual.links));
    return found;
}

QStringList litter(const QByteArray &folder, const QStringList &expected, bool oneHidden)
{
    QStringList found;
    bool hiddenAllowed = oneHidden;
    for (const QString &name : namesIn(folder)) {
        if (expected.contains(name))
            continue;
        // Only the first unexpected hidden name passes; any later one is litter, and which one
        // passes follows readdir's order.
        if (hiddenAllowed && name.startsWith(QLatin1Char('.'))) {
            hiddenAllowed = false;
            continue;
        }
        found << QStringLiteral("left %1 in %2").arg(name, QString::fromLocal8Bit(folder));
    }
    return found;
}

} // namespace FileSnapshot
