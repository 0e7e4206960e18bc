#pragma once

#include "CheckedRows.h"

#include <QString>
#include <vector>

/// The one Yes/No question asked before anything moves to the trash.
QString trashQuestion(qsizetype count, const QByteArray &firstPath);

/// One message naming every file that could not go to the trash, with its reason.
QString trashFailureMessage(const std::vector<PathFailure> &failures);
