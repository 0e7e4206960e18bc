/*
 * Keeps folder paths as bytes. Trailing slashes are stripped but the path keeps at least one
 * character, so "///" stays "/" and "a//" becomes "a". A joined name gets a "/" only where the
 * path does not already end in one.
 */
#include "engine/FolderPath.h"

#include <string>

QByteArray normalizeFolderPath(const QByteArray &path)
{
    qsizetype length = path.size();
    while (length > 1 && path.at(length - 1) == '/')
        --length;
    return path.left(length);
}

QByteArray joinPath(const QByteArray &folder, std::string_view name)
{
    QByteArray joined;
    joined.reserve(folder.size() + 1 + static_cast<qsizetype>(name.size()));
    joined.append(folder);
    if (!folder.endsWith('/'))
        joined.append('/');
    joined.append(name.data(), static_cast<qsizetype>(name.size()));
    return joined;
}

void appendPathComponent(std::string &path, std::string_view name)
{
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
}
