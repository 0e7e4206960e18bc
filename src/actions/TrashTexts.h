#pragma once

#include "actions/CheckedRows.h"

#include <QString>
#include <vector>

/// The one Yes/No question asked before anything moves to the trash.
QString trashQuestion(qsizetype count, const QByteArray &firstPath);

/// "Cannot move <path> to the trash: <cause>", for a file that is refused.
QString trashRefusal(const QByteArray &path, const QString &cause);

/// One message naming every file that could not go to the trash, with its reason.
QString trashFailureMessage(const std::vector<PathFailure> &failures);
