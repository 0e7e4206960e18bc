#include "MoveReasons.h"

#include <cstring>

namespace MoveReasons {

QString collision(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray name = target.mid(slash + 1);
    const QByteArray folder = slash == 0 ? QByteArray("/") : target.left(slash);
    return QStringLiteral("A file named %1 already exists in %2")
        .arg(QString::fromLocal8Bit(name), QString::fromLocal8Bit(folder));
}

QString system(const char *action, const QByteArray &path, int error)
{
    return plain(action, path, QString::fromLocal8Bit(std::strerror(error)));
}

QString plain(const char *action, const QByteArray &path, const QString &cause)
{
    return QStringLiteral("Cannot %1 %2: %3")
        .arg(QString::fromLatin1(action), QString::fromLocal8Bit(path), cause);
}

} // namespace MoveReasons
