#pragma once

#include <QByteArray>
#include <QString>

/// Texts for why a move failed; each names the action, the path and the cause.
namespace MoveReasons {

/// "A file named x already exists in /folder".
QString collision(const QByteArray &target);
/// "Cannot <action> <path>: <cause>".
QString plain(const char *action, const QByteArray &path, const QString &cause);
/// The chosen folder is missing or does not take files: names the folder.
QString intoFolder(const QByteArray &folder, int error);
/// The source cannot be taken out of its folder (named once, with the file).
QString outOfFolder(const QByteArray &path, const QString &cause);
/// The same with the system's reason.
QString outOfFolder(const QByteArray &path, int error);
/// The source changed while it was copied, so it stays; `folder` names where
/// the copy taken before the change is kept, or is empty when none was kept.
QString changed(const QByteArray &path, const QByteArray &folder);
/// The source went away by other hands while it was being moved; the copy stays.
QString vanished(const QByteArray &path, const QByteArray &folder);
/// The source could not be looked at before its removal, so it stays.
QString unchecked(const QByteArray &path, const QByteArray &folder, int error, bool copyTakenBack);
/// The copy's new name could not be made sure on disk, so the source stays.
QString notFlushed(const QByteArray &path, const QByteArray &folder, int error, bool copyTakenBack);
/// The copy is in place but the source would not go; says what became of the copy.
QString notRemoved(const QByteArray &path, const QByteArray &folder, int error, bool copyTakenBack);
/// The chosen folder's file system has less room than the file takes.
QString noRoom(const QByteArray &path, const QByteArray &folder, qint64 needed, qint64 free);

/// Sets *reason (when given) to the text and returns false, so a refusal is one line.
inline bool refuse(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace MoveReasons
