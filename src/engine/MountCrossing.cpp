#include "engine/MountCrossing.h"

#include <QByteArray>
#include <QFile>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Not every one of these has a name in the kernel's headers.
constexpr std::array<std::int64_t, 19> kernelFileSystems = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC, DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    DEBUGFS_MAGIC, TRACEFS_MAGIC, SECURITYFS_MAGIC, BPF_FS_MAGIC, 0x62656570 /* configfs */,
    PSTOREFS_MAGIC, EFIVARFS_MAGIC, 0x19800202 /* mqueue */, HUGETLBFS_MAGIC, 0x65735543 /* fusectl */,
    BINFMTFS_MAGIC, AUTOFS_SUPER_MAGIC, NSFS_MAGIC, 0x67596969 /* rpc_pipefs */,
};

// Cleared once the kernel (or a sandbox's filter) turns out not to know openat2.
std::atomic<bool> s_openat2{true};

int openWithinMount(int parent, const char *name)
{
    open_how how{};
    how.flags = FolderFlags;
    how.resolve = RESOLVE_NO_XDEV;
    return static_cast<int>(::syscall(SYS_openat2, parent, name, &how, sizeof how));
}

/// The value of the line starting with `key` in a /proc text file.
QByteArray procField(const QByteArray &path, const QByteArray &key)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed();
    return {};
}

/// The file-system type that /proc/self/mountinfo names for a descriptor's mount.
QByteArray mountType(int descriptor)
{
    const QByteArray id = procField("/proc/self/fdinfo/" + QByteArray::number(descriptor), "mnt_id:");
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (id.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith(id + ' '))
            continue;
        const qsizetype separator = line.indexOf(" - ");
        return separator < 0 ? QByteArray() : line.mid(separator + 3).split(' ').value(0);
    }
    return {};
}

} // namespace

int openSubfolder(int parent, const char *name, bool &crossedMount)
{
    crossedMount = false;
    if (s_openat2.load(std::memory_order_relaxed)) {
        const int descriptor = openWithinMount(parent, name);
        if (descriptor >= 0 || (errno != EXDEV && errno != ENOSYS && errno != EPERM))
            return descriptor;
        crossedMount = errno == EXDEV;
        const int error = errno;
        const int opened = ::openat(parent, name, FolderFlags);
        if (opened >= 0 && error != EXDEV)
            s_openat2.store(false, std::memory_order_relaxed); // refused the call, not the folder
        return opened;
    }
    const int descriptor = ::openat(parent, name, FolderFlags);
    crossedMount = descriptor >= 0 && onOtherFileSystem(descriptor, parent);
    return descriptor;
}

bool onKernelFileSystem(int descriptor)
{
    struct statfs status {};
    if (::fstatfs(descriptor, &status) != 0)
        return false;
    for (const std::int64_t type : kernelFileSystems)
        if (static_cast<std::int64_t>(status.f_type) == type)
            return true;
    // devtmpfs is a tmpfs to fstatfs; only the mount table tells them apart.
    return status.f_type == TMPFS_MAGIC && mountType(descriptor) == "devtmpfs";
}

bool onOtherFileSystem(int descriptor, int parent)
{
    struct stat mine {};
    struct stat above {};
    return ::fstat(descriptor, &mine) == 0 && ::fstat(parent, &above) == 0 && mine.st_dev != above.st_dev;
}
