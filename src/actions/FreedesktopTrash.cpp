#include "actions/FreedesktopTrash.h"

#include "actions/FileKind.h"
#include "actions/FileMover.h"
#include "actions/OpenedPath.h"
#include "actions/TrashFolder.h"
#include "actions/TrashInfo.h"
#include "actions/TrashTexts.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray InfoSuffix = QByteArrayLiteral(".trashinfo");
/// The longest name most file systems take.
constexpr qsizetype MaxName = 255;
/// Names tried in the trash before giving up: name, name.2, name.3, ...
constexpr int MaxAttempts = 1000;

QString causeOf(const SystemError &error)
{
    QString text = describe(error);
    text[0] = text[0].toLower();
    return text;
}

bool sameNode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// The name in files/ for one attempt, short enough that its info file's
/// name fits too; a cut never splits a UTF-8 character.
QByteArray trashName(const QByteArray &name, int attempt)
{
    const QByteArray suffix = attempt == 1 ? QByteArray() : '.' + QByteArray::number(attempt);
    const qsizetype room = MaxName - InfoSuffix.size() - suffix.size();
    QByteArray base = name;
    if (base.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;
        base.truncate(cut);
    }
    return base + suffix;
}

/// What Path= says: the whole path in the home trash (or where the path runs
/// through a link), else the path below the top folder of its disk.
QByteArray placeFor(const TrashFolder &trash, const QByteArray &path)
{
    if (trash.absolute)
        return path;
    QByteArray below = path.mid(trash.top.size());
    while (below.startsWith('/'))
        below.remove(0, 1);
    return below;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        done += written;
    }
    return true;
}

/// One file on its way into one trash folder.
class Trashing final
{
public:
    Trashing(const QByteArray &path, EntryAt &from, const struct stat &checked, TrashFolder &trash)
        : m_path(path), m_from(from), m_checked(checked), m_trash(trash)
    {
    }

    /// Empty when the file is in the trash; else why it stays.
    QString run()
    {
        const QByteArray text = trashInfoText(placeFor(m_trash, m_path), std::time(nullptr));
        for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
            m_name = trashName(m_from.name, attempt);
            m_infoName = m_name + InfoSuffix;
            struct stat taken;
            if (::fstatat(m_trash.files.get(), m_name.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            if (errno != ENOENT)
                return causeOf({errno, "look into the trash folder %1", m_trash.path + "/files"});
            const SystemError written = writeInfo(text);
            if (written.code == EEXIST)
                continue;
            if (written)
                return causeOf(written);
            const int moved = moveIn();
            if (moved == EEXIST)
                continue;
            if (moved != 0)
                return m_why;
            return flush();
        }
        return QStringLiteral("the trash folder %1 has no free name for it")
            .arg(QString::fromLocal8Bit(m_trash.path));
    }

private:
    /// info/NAME.trashinfo, created exclusively, written whole and flushed
    /// with its folder; taken away again when any of that fails.
    SystemError writeInfo(const QByteArray &text) const
    {
        const QByteArray shown = m_trash.path + "/info/" + m_infoName;
        UniqueFd file(::openat(m_trash.info.get(), m_infoName.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.valid())
            return {errno, "write %1", shown};
        int error = !writeAll(file.get(), text) || ::fsync(file.get()) != 0 ? errno : 0;
        const int closed = file.close();
        if (error == 0)
            error = closed;
        if (error == 0 && ::fsync(m_trash.info.get()) != 0)
            error = errno;
        if (error != 0)
            dropInfo();
        return {error, "write %1", shown};
    }

    void dropInfo() const { ::unlinkat(m_trash.info.get(), m_infoName.constData(), 0); }

    /// 0 when the checked file is now files/NAME; EEXIST when that name was
    /// taken meanwhile; else the errno, with m_why set. Every failure takes
    /// the info file back.
    int moveIn()
    {
        const char *name = m_from.name.constData();
        struct stat now;
        if (::fstatat(m_from.folder.get(), name, &now, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            dropInfo();
            m_why = QStringLiteral("cannot look at it again: %1").arg(systemReason(error));
            return error == EEXIST ? EIO : error;
        }
        if (!sameNode(now, m_checked))
            return changed();
        if (!renamedIn()) {
            const int error = errno;
            dropInfo();
            if (error != EEXIST)
                m_why = causeOf({error, "move it into %1", m_trash.path + "/files"});
            return error;
        }
        // Something swapped in at its name between the look and the rename goes back.
        if (::fstatat(m_trash.files.get(), m_name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
            && !sameNode(now, m_checked) && takeBack())
            return changed();
        return 0;
    }

    /// A rename that never replaces; where the file system cannot refuse to
    /// replace (some network and FUSE file systems), a hard link refuses
    /// instead, and the old name goes once the new one holds the file.
    bool renamedIn() const
    {
        const char *name = m_from.name.constData();
        const int from = m_from.folder.get(), files = m_trash.files.get();
        if (::renameat2(from, name, files, m_name.constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return false;
        if (::linkat(from, name, files, m_name.constData(), 0) != 0)
            return false;
        if (::unlinkat(from, name, 0) == 0)
            return true;
        const int error = errno;
        ::unlinkat(files, m_name.constData(), 0);
        errno = error;
        return false;
    }

    int changed()
    {
        dropInfo();
        m_why = QStringLiteral("it changed while it was being moved");
        return ESTALE;
    }

    /// The rename is one journal entry for both folders: flushing files/
    /// makes it sure. When that fails, the file goes back to its place.
    QString flush()
    {
        if (::fsync(m_trash.files.get()) == 0)
            return {};
        const SystemError error{errno, "make its move into %1 sure on disk", m_trash.path + "/files"};
        if (!takeBack())
            return causeOf(error) + QStringLiteral("; it is in the trash and can be restored from there");
        return causeOf(error);
    }

    bool takeBack()
    {
        if (::renameat2(m_trash.files.get(), m_name.constData(), m_from.folder.get(),
                        m_from.name.constData(), RENAME_NOREPLACE)
            != 0)
            return false;
        dropInfo();
        return true;
    }

    const QByteArray &m_path;
    EntryAt &m_from;
    const struct stat &m_checked;
    TrashFolder &m_trash;
    QByteArray m_name;
    QByteArray m_infoName;
    QString m_why;
};

QString trashOne(const QByteArray &path)
{
    if (!path.startsWith('/') || path.endsWith('/') || path.contains('\0'))
        return QStringLiteral("not a valid path");
    EntryAt from = openEntry(path);
    struct stat checked;
    if (!from.folder.valid()
        || ::fstatat(from.folder.get(), from.name.constData(), &checked, AT_SYMLINK_NOFOLLOW) != 0)
        return systemReason(errno);
    if (!isFileOrLink(checked.st_mode))
        return notAFileCause(checked.st_mode);
    TrashFolder trash;
    if (const SystemError error = openTrashFor(from.folder.get(), folderOf(path), checked, trash))
        return causeOf(error);
    return Trashing(path, from, checked, trash).run();
}

} // namespace

bool trashFile(const QByteArray &path, QString *reason)
{
    const QString why = trashOne(path);
    if (!why.isEmpty() && reason)
        *reason = trashRefusal(path, why);
    return why.isEmpty();
}
