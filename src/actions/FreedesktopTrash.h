#pragma once

#include <QByteArray>
#include <QString>

/// Moves the file (or link) at the exact path bytes into the freedesktop.org
/// trash on its own file system, the way the Trash specification orders it:
/// first the info file that names the file's place, created exclusively,
/// written whole and flushed; then the file, renamed into files/ without ever
/// replacing anything; then the folder flushed. So whenever the file is in
/// the trash, any desktop or trash-cli can put it back. Never deletes, never
/// copies: a file that cannot go stays where it was, with no info file left
/// for it. Makes no Qt GUI call, so any thread may call it. On failure
/// returns false and sets *reason (when given) to a text naming the path and
/// the cause.
bool trashFile(const QByteArray &path, QString *reason);
