/*
 * Turns a MoveFailure into the one line the user reads. describe switches on the kind and hands
 * each kind to a small helper that builds text from the source, folder, mode, sizes or system
 * error. Failures that happen after the copy was in place also get a suffix saying whether that
 * copy was taken back.
 */
#include "actions/MoveReasons.h"

#include "actions/FileKind.h"
#include "actions/FileMover.h"

#include <QLocale>

namespace {

// Paths are raw bytes, shown decoded with the local 8-bit encoding.
QString local(const QByteArray &path)
{
    return QString::fromLocal8Bit(path);
}

/// "Cannot move <path>: <cause>".
QString cannotMove(const QByteArray &path, const QString &cause)
{
    return QStringLiteral("Cannot move %1: %2").arg(local(path), cause);
}

/// "A file named x already exists in /folder".
QString collision(const QByteArray &target)
{
    // For /a/b/x, lastIndexOf gives 4, so mid(5) yields x, and folderOf supplies the folder shown
    // after it; with no '/', lastIndexOf is -1 and the whole target is the name.
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    return QStringLiteral("A file named %1 already exists in %2").arg(local(name), local(folderOf(target)));
}

/// The source cannot be taken out of its folder (named once, with the file).
QString outOfFolder(const QByteArray &path, const QString &why)
{
    return QStringLiteral("Cannot move %1 out of its folder: %2").arg(local(path), why);
}

/// The source changed while it was copied, so it stays; `folder` names where
/// the copy taken before the change is kept, or is empty when none was kept.
QString changed(const QByteArray &path, const QByteArray &folder)
{
    // An empty folder means no copy was kept (Changed); ChangedCopyKept passes the folder so the
    // text says where the copy is.
    if (folder.isEmpty())
        return QStringLiteral("Cannot move %1: it changed while it was being moved, so it stays "
                              "where it is")
            .arg(local(path));
    return QStringLiteral("Cannot move %1: it changed while it was being moved. It stays where it "
                          "is, and the copy taken before the change is in %2")
        .arg(local(path), local(folder));
}

QString noRoom(const MoveFailure &failure)
{
    // A default QLocale formats the byte counts with one decimal in 1024-based units, so 1536
    // bytes shows as 1.5 KB.
    const QLocale locale;
    return QStringLiteral("Cannot move %1 into the folder %2: not enough free space (%3 needed, %4 free)")
        .arg(local(failure.source), local(failure.folder),
             locale.formattedDataSize(failure.needed, 1, QLocale::DataSizeTraditionalFormat),
             locale.formattedDataSize(failure.free, 1, QLocale::DataSizeTraditionalFormat));
}

/// What became of a copy that was already in place when the move gave up.
QString aftermath(const MoveFailure &failure)
{
    // Begins with a semicolon so that it can be appended directly after a cause.
    return failure.copyTakenBack
        ? QStringLiteral("; the copy in %1 was taken back").arg(local(failure.folder))
        : QStringLiteral("; the copy in %1 could not be taken back, so the file is in both places")
              .arg(local(failure.folder));
}

/// The failures once the copy was in place, for a reason of the system's.
QString afterCopy(const MoveFailure &failure)
{
    // The cause comes from the failed call's code alone, so each of these kinds words its own
    // action instead of using describe(call).
    const QString path = local(failure.source), cause = systemReason(failure.call.code);
    switch (failure.kind) {
    case MoveFailure::Unchecked:
        return QStringLiteral("Cannot check %1 before removing it, so it stays: %2%3")
            .arg(path, cause, aftermath(failure));
    case MoveFailure::NotFlushed:
        return QStringLiteral("Cannot move %1: the new name could not be written to disk (%2), so the "
                              "file stays%3")
            .arg(path, cause, aftermath(failure));
    // NotRemoved, and any other kind routed here, reads as the source not leaving its folder.
    default:
        return outOfFolder(failure.source, cause + aftermath(failure));
    }
}

} // namespace

QString describe(const MoveFailure &failure)
{
    switch (failure.kind) {
    case MoveFailure::None:
        return {};
    case MoveFailure::SystemCall:
        // A single failed call already names its action and path, so its own description is used.
        return describe(failure.call);
    case MoveFailure::NotAPath:
        return cannotMove(failure.source, QStringLiteral("not a file path"));
    case MoveFailure::NameTaken:
        // The target path is rebuilt from the folder and the source so the message can split it
        // back into the taken name and its folder.
        return collision(targetPathFor(failure.folder, failure.source));
    case MoveFailure::NotAFile:
        return cannotMove(failure.source, notAFileCause(failure.mode));
    case MoveFailure::Changed:
        return changed(failure.source, {});
    case MoveFailure::ChangedCopyKept:
        return changed(failure.source, failure.folder);
    case MoveFailure::SwappedIn:
        return cannotMove(failure.source, QStringLiteral("it changed while it was being moved, and what "
                                                         "took its place is now in %1")
                                              .arg(local(failure.folder)));
    case MoveFailure::SharedFolder:
        return outOfFolder(failure.source, QStringLiteral("in this shared folder only the owner of the "
                                                          "file or of the folder may remove it"));
    case MoveFailure::NoRoom:
        return noRoom(failure);
    case MoveFailure::Vanished:
        return QStringLiteral("Cannot move %1: something else moved or removed it meanwhile; the copy "
                              "is in %2")
            .arg(local(failure.source), local(failure.folder));
    case MoveFailure::Unchecked:
    case MoveFailure::NotFlushed:
    case MoveFailure::NotRemoved:
        return afterCopy(failure);
    }
    // Reached only for a kind value outside the enumerators, giving the same empty text as None.
    return {};
}
