#include "actions/MoveReasons.h"

#include "actions/FileMover.h"
#include "base/SystemError.h"

#include <QLocale>

namespace MoveReasons {

namespace {

QString local(const QByteArray &path)
{
    return QString::fromLocal8Bit(path);
}

QString cause(int error)
{
    return systemReason(error);
}

/// What became of a copy that was already in place when the move gave up.
QString aftermath(const QByteArray &folder, bool copyTakenBack)
{
    return copyTakenBack
        ? QStringLiteral("; the copy in %1 was taken back").arg(local(folder))
        : QStringLiteral("; the copy in %1 could not be taken back, so the file is in both places")
              .arg(local(folder));
}

} // namespace

QString collision(const QByteArray &target)
{
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    return QStringLiteral("A file named %1 already exists in %2")
        .arg(local(name), local(folderOf(target)));
}

QString plain(const char *action, const QByteArray &path, const QString &cause)
{
    return QStringLiteral("Cannot %1 %2: %3")
        .arg(QString::fromLatin1(action), local(path), cause);
}

QString intoFolder(const QByteArray &folder, int error)
{
    return describe({error, "move files into the folder %1", folder});
}

QString outOfFolder(const QByteArray &path, const QString &why)
{
    return QStringLiteral("Cannot move %1 out of its folder: %2").arg(local(path), why);
}

QString outOfFolder(const QByteArray &path, int error)
{
    return describe({error, "move %1 out of its folder", path});
}

QString changed(const QByteArray &path, const QByteArray &folder)
{
    if (folder.isEmpty())
        return QStringLiteral("Cannot move %1: it changed while it was being moved, so it stays "
                              "where it is")
            .arg(local(path));
    return QStringLiteral("Cannot move %1: it changed while it was being moved. It stays where it "
                          "is, and the copy taken before the change is in %2")
        .arg(local(path), local(folder));
}

QString vanished(const QByteArray &path, const QByteArray &folder)
{
    return QStringLiteral("Cannot move %1: something else moved or removed it meanwhile; the copy "
                          "is in %2")
        .arg(local(path), local(folder));
}

QString unchecked(const QByteArray &path, const QByteArray &folder, int error, bool copyTakenBack)
{
    return QStringLiteral("Cannot check %1 before removing it, so it stays: %2%3")
        .arg(local(path), cause(error), aftermath(folder, copyTakenBack));
}

QString notFlushed(const QByteArray &path, const QByteArray &folder, int error, bool copyTakenBack)
{
    return QStringLiteral("Cannot move %1: the new name could not be written to disk (%2), so the "
                          "file stays%3")
        .arg(local(path), cause(error), aftermath(folder, copyTakenBack));
}

QString notRemoved(const QByteArray &path, const QByteArray &folder, int error, bool copyTakenBack)
{
    return outOfFolder(path, cause(error) + aftermath(folder, copyTakenBack));
}

QString noRoom(const QByteArray &path, const QByteArray &folder, qint64 needed, qint64 free)
{
    const QLocale locale;
    return QStringLiteral("Cannot move %1 into the folder %2: not enough free space (%3 needed, %4 free)")
        .arg(local(path), local(folder),
             locale.formattedDataSize(needed, 1, QLocale::DataSizeTraditionalFormat),
             locale.formattedDataSize(free, 1, QLocale::DataSizeTraditionalFormat));
}

} // namespace MoveReasons
