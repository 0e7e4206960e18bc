#pragma once

#include <QByteArray>
#include <string_view>

/// A folder path as the search uses it: trailing "/" dropped, the root kept as "/".
QByteArray normalizeFolderPath(const QByteArray &path);

/// folder + "/" + name, without doubling the "/" of the root ("/" + "etc" is "/etc").
QByteArray joinPath(const QByteArray &folder, std::string_view name);

/// Appends "/" + name to a path held as bytes, the same way as joinPath.
void appendPathComponent(std::string &path, std::string_view name);
