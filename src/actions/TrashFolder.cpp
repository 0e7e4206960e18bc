#include "actions/TrashFolder.h"

#include "actions/FileMover.h"
#include "actions/OpenedPath.h"

#include <QByteArrayList>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

QByteArray homeFolder()
{
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    struct passwd entry;
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_dir;
    return {};
}

/// Opens a folder by its path, making each missing folder on the way (0700).
int makeFolderPath(const QByteArray &path)
{
    const int whole = openFolderPath(path);
    if (whole >= 0 || errno != ENOENT || !path.startsWith('/'))
        return whole;
    UniqueFd at(::open("/", FolderFlags));
    for (const QByteArray &name : path.split('/')) {
        if (!at.valid())
            return -1;
        if (name.isEmpty())
            continue;
        if (::mkdirat(at.get(), name.constData(), 0700) != 0 && errno != EEXIST)
            return -1;
        at.reset(::openat(at.get(), name.constData(), FolderFlags));
    }
    return at.release();
}

/// A folder in `at`, made when missing and opened to be read and flushed;
/// never a link.
UniqueFd openMadeFolder(int at, const char *name, int flags = O_RDONLY)
{
    if (::mkdirat(at, name, 0700) != 0 && errno != EEXIST)
        return UniqueFd();
    return UniqueFd(::openat(at, name, flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

/// The trash's files/ and info/ folders.
SystemError openParts(int trashFolder, TrashFolder &trash)
{
    trash.files = openMadeFolder(trashFolder, "files");
    if (!trash.files.valid())
        return {errno, "use the trash folder %1", trash.path + "/files"};
    trash.info = openMadeFolder(trashFolder, "info");
    if (!trash.info.valid())
        return {errno, "use the trash folder %1", trash.path + "/info"};
    return {};
}

/// A trash folder on a shared disk must be this user's alone: another's could
/// read the names or take the files.
bool ownFolder(int folder)
{
    struct stat info;
    return ::fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 022) == 0;
}

/// The folder at the top of the file's file system, climbing from its parent.
/// On the way each name of the path is checked to be the folder climbed
/// through, so that a Path= relative to the top names the file's real place;
/// where the path runs through a link, Path= keeps the whole path instead.
SystemError findTop(int parent, const QByteArray &parentPath, dev_t device, UniqueFd &top,
                    TrashFolder &trash)
{
    const SystemError failure{0, "find the top folder of the disk that holds %1", parentPath};
    UniqueFd at(::openat(parent, ".", FolderFlags));
    struct stat here;
    if (!at.valid() || ::fstat(at.get(), &here) != 0)
        return {errno, failure.action, parentPath};
    QByteArray text = parentPath;
    bool textual = text.startsWith('/');
    for (;;) {
        UniqueFd up(::openat(at.get(), "..", FolderFlags));
        struct stat above;
        if (!up.valid() || ::fstat(up.get(), &above) != 0)
            return {errno, failure.action, parentPath};
        if (above.st_dev != device || (above.st_dev == here.st_dev && above.st_ino == here.st_ino))
            break;
        while (text.size() > 1 && text.endsWith('/'))
            text.chop(1);
        const QByteArray name = text.mid(text.lastIndexOf('/') + 1);
        text = folderOf(text);
        struct stat named;
        if (textual && ::fstatat(up.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return {errno, failure.action, parentPath};
            textual = false;
        }
        textual = textual && named.st_dev == here.st_dev && named.st_ino == here.st_ino;
        at = std::move(up);
        here = above;
    }
    top = std::move(at);
    trash.top = textual ? text : QByteArray("/");
    trash.absolute = !textual;
    return {};
}

/// $topdir/.Trash/$uid, when the administrator made .Trash a real, sticky
/// folder and this user's folder in it can be used.
bool openSharedTrash(int top, const QByteArray &uid, TrashFolder &trash)
{
    struct stat shared;
    if (::fstatat(top, ".Trash", &shared, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(shared.st_mode)
        || !(shared.st_mode & S_ISVTX))
        return false;
    const UniqueFd folder(::openat(top, ".Trash", FolderFlags | O_NOFOLLOW));
    const UniqueFd own = folder.valid() ? openMadeFolder(folder.get(), uid.constData(), O_PATH)
                                        : UniqueFd();
    const QByteArray path = trash.top + (trash.top.endsWith('/') ? "" : "/") + ".Trash/" + uid;
    TrashFolder parts;
    parts.path = path;
    if (!own.valid() || !ownFolder(own.get()) || openParts(own.get(), parts))
        return false;
    trash.files = std::move(parts.files);
    trash.info = std::move(parts.info);
    trash.path = path;
    return true;
}

SystemError openTopTrash(int top, TrashFolder &trash)
{
    const QByteArray uid = QByteArray::number(::geteuid());
    if (openSharedTrash(top, uid, trash))
        return {};
    const QByteArray name = ".Trash-" + uid;
    trash.path = trash.top + (trash.top.endsWith('/') ? "" : "/") + name;
    const UniqueFd own = openMadeFolder(top, name.constData(), O_PATH);
    if (!own.valid())
        return {errno, "make the trash folder %1", trash.path};
    if (!ownFolder(own.get()))
        return {EPERM, "use the trash folder %1, which is not this user's alone", trash.path};
    return openParts(own.get(), trash);
}

} // namespace

QByteArray homeTrashPath()
{
    const char *data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return QByteArray(data) + "/Trash";
    return homeFolder() + "/.local/share/Trash";
}

SystemError openTrashFor(int parent, const QByteArray &parentPath, const struct stat &file,
                         TrashFolder &trash)
{
    trash.path = homeTrashPath();
    const UniqueFd data(makeFolderPath(folderOf(trash.path)));
    struct stat home;
    if (!data.valid() || ::fstat(data.get(), &home) != 0)
        return {errno, "make the trash folder %1", trash.path};
    if (home.st_dev == file.st_dev) {
        const UniqueFd folder = openMadeFolder(data.get(), "Trash", O_PATH);
        if (!folder.valid())
            return {errno, "make the trash folder %1", trash.path};
        return openParts(folder.get(), trash);
    }
    UniqueFd top;
    if (const SystemError error = findTop(parent, parentPath, file.st_dev, top, trash))
        return error;
    return openTopTrash(top.get(), trash);
}
