#include "engine/MountTable.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The kernel's own file systems: tens of thousands of entries that are no
// files of the user's, and many folders no one may read.
const QSet<QByteArray> kernelTypes = {
    "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "debugfs", "tracefs", "securityfs", "bpf",
    "configfs", "pstore", "efivarfs", "mqueue", "hugetlbfs", "fusectl", "binfmt_misc", "autofs", "nsfs",
    "rpc_pipefs",
};
// File systems whose answers come over a network.
const QSet<QByteArray> networkTypes = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "afs", "ceph", "glusterfs", "lustre", "coda",
    "ocfs2", "gfs2", "orangefs", "davfs",
};

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Undoes mountinfo's octal escapes (a space is "\040").
QByteArray unescape(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

/// Whether the block device `sysPath` (a folder under /sys) says it spins;
/// partitions, device mapper and md devices are followed to their disks.
bool spins(const QString &sysPath, int depth = 0)
{
    const QByteArray own = readSmallFile(sysPath + QStringLiteral("/queue/rotational")).trimmed();
    const QStringList below = QDir(sysPath + QStringLiteral("/slaves")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (!below.isEmpty() && depth < 8) {
        for (const QString &disk : below)
            if (spins(QStringLiteral("/sys/class/block/") + disk, depth + 1))
                return true;
        return false;
    }
    if (!own.isEmpty())
        return own == "1";
    return readSmallFile(sysPath + QStringLiteral("/../queue/rotational")).trimmed() == "1"; // a partition
}

MountInfo parseLine(const QByteArray &line)
{
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype separator = fields.indexOf("-");
    MountInfo mount;
    if (fields.size() < 5 || separator < 0 || separator + 2 >= fields.size())
        return mount;
    mount.id = fields[0].toInt();
    const QList<QByteArray> numbers = fields[2].split(':');
    mount.device = makedev(numbers.value(0).toUInt(), numbers.value(1).toUInt());
    const QByteArray type = fields[separator + 1];
    const QByteArray source = unescape(fields[separator + 2]);
    if (kernelTypes.contains(type))
        mount.kind = MountInfo::Kind::Kernel;
    else if (networkTypes.contains(type) || type.startsWith("fuse") || type.startsWith("nfs"))
        mount.kind = MountInfo::Kind::Remote;
    dev_t block = mount.device;
    struct stat status {};
    if (major(block) == 0 && source.startsWith("/dev/") && ::stat(source.constData(), &status) == 0
        && S_ISBLK(status.st_mode))
        block = status.st_rdev; // btrfs and the like number their mounts apart from their disk
    if (mount.kind == MountInfo::Kind::Local && major(block) != 0) {
        mount.rotational = spins(QStringLiteral("/sys/dev/block/%1:%2").arg(major(block)).arg(minor(block)));
        mount.blockDevice = block;
    }
    return mount;
}

class Table
{
public:
    MountInfo find(int id)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_mounts.contains(id))
            reread();
        return m_mounts.value(id, MountInfo{id, MountInfo::Kind::Remote, 0, false});
    }

private:
    void reread()
    {
        const QList<QByteArray> lines = readSmallFile(QStringLiteral("/proc/self/mountinfo")).split('\n');
        for (const QByteArray &line : lines) {
            const MountInfo mount = parseLine(line);
            if (mount.id < 0 || m_mounts.contains(mount.id))
                continue;
            m_mounts.insert(mount.id, mount);
        }
    }

    std::mutex m_mutex;
    QHash<int, MountInfo> m_mounts;
};

std::atomic<bool> s_allRemote{false};

Table &table()
{
    static Table shared;
    return shared;
}

} // namespace

MountInfo mountOf(int descriptor)
{
    const QList<QByteArray> lines =
        readSmallFile(QStringLiteral("/proc/self/fdinfo/%1").arg(descriptor)).split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("mnt_id:"))
            continue;
        MountInfo mount = table().find(line.mid(7).trimmed().toInt());
        if (s_allRemote.load(std::memory_order_relaxed) && mount.kind == MountInfo::Kind::Local)
            mount.kind = MountInfo::Kind::Remote;
        return mount;
    }
    return MountInfo{-1, MountInfo::Kind::Remote, 0, false};
}

void treatMountsAsRemote(bool remote)
{
    s_allRemote.store(remote);
}
