#pragma once

#include <QByteArray>
#include <QString>

/// True when the path's status can be read: a file or a folder, hidden or not.
/// Never fails: an empty text, a missing path or no access answer false.
bool FileExists(const QString &path);
/// The same for a path held as its exact bytes.
bool FileExists(const QByteArray &path);
