#pragma once

#include "actions/CheckedRows.h"
#include "base/SystemError.h"

#include <QString>
#include <vector>

/// The one Yes/No question asked before anything moves to the trash.
QString trashQuestion(qsizetype count, const QByteArray &firstPath);

/// "Cannot move <path> to the trash: <cause>", for a file that is refused.
QString trashRefusal(const QByteArray &path, const QString &cause);

/// The causes that trashRefusal() gives after "to the trash: ".
/// A call that failed: "cannot <action with the path>: <the system's reason>".
QString trashCause(const SystemError &error);
/// The file could not be looked at again just before it went.
QString trashRecheckCause(int code);
/// Something else took the file's place between the look and the move.
QString trashChangedCause();
/// Every name tried in the trash folder's files/ was taken.
QString trashNoFreeNameCause(const QByteArray &trashFolder);
/// The path is not one the trash can name.
QString trashInvalidPathCause();
/// Added to a cause when the file went into the trash and could not come back.
QString trashStaysRestorable();

/// One message naming every file that could not go to the trash, with its reason.
QString trashFailureMessage(const std::vector<PathFailure> &failures);
