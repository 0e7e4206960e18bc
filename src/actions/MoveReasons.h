#pragma once

#include "actions/MoveFailure.h"

#include <QString>

/// The line the user reads for a failed move: it names the action, the path
/// (the folder's, when the folder is at fault) and the cause, and says what
/// became of a copy that was already in place. Empty for no failure.
QString describe(const MoveFailure &failure);
