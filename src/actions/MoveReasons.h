#pragma once

#include <QByteArray>
#include <QString>

/// Texts for why a move failed; each names the action, the path and the cause.
namespace MoveReasons {

/// "A file named x already exists in /folder".
QString collision(const QByteArray &target);
/// "Cannot <action> <path>: <strerror(error)>".
QString system(const char *action, const QByteArray &path, int error);
/// "Cannot <action> <path>: <cause>".
QString plain(const char *action, const QByteArray &path, const QString &cause);

} // namespace MoveReasons
