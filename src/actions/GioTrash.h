#pragma once

#include <QByteArray>
#include <QString>

/// Moves the file at the exact path bytes to the freedesktop.org trash through
/// GIO, so any desktop can restore it to its original path. Never deletes for
/// good: when the file system keeps no trash, the call fails. On failure returns
/// false and sets *reason (when given) to a text naming the action, path and cause.
bool trashFile(const QByteArray &path, QString *reason);
