#pragma once

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/mount.h>

/// A file system of its own, mounted by a test (as root) and gone with it:
/// a tmpfs, or an ext4 image on a loop device, for a disk with a top folder
/// of its own that can be filled, made read-only or traced.
class MountedDisk final
{
public:
    /// A tmpfs when `ext4Megabytes` is 0, else an ext4 image of that size.
    explicit MountedDisk(int ext4Megabytes = 0)
    {
        const QByteArray point = QFile::encodeName(m_point.path());
        if (ext4Megabytes == 0) {
            m_mounted = ::mount("tmpfs", point.constData(), "tmpfs", 0, "size=16m,mode=0755") == 0;
            return;
        }
        const QString image = m_image.filePath(QStringLiteral("disk.img"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(ext4Megabytes) << 20))
            return;
        file.close();
        const QStringList make{QStringLiteral("-q"), QStringLiteral("-F"), image};
        const QStringList mount{QStringLiteral("-o"), QStringLiteral("loop"), image, m_point.path()};
        m_mounted = QProcess::execute(QStringLiteral("mkfs.ext4"), make) == 0
                    && QProcess::execute(QStringLiteral("mount"), mount) == 0;
    }
    MountedDisk(const MountedDisk &) = delete;
    MountedDisk &operator=(const MountedDisk &) = delete;
    ~MountedDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_point.path()).constData(), MNT_DETACH);
    }

    bool mounted() const { return m_mounted; }
    QByteArray path() const { return QFile::encodeName(m_point.path()); }
    QString filePath(const QString &name) const { return m_point.filePath(name); }

private:
    QTemporaryDir m_image;
    QTemporaryDir m_point;
    bool m_mounted = false;
};
