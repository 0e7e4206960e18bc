#pragma once

#include <QString>

/// True when the path's status can be read: a file or a folder, hidden or not.
/// Never fails: an empty text, a missing path or no access answer false.
bool FileExists(const QString &path);
