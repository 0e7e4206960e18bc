/*
 * Builds the text of a trash info file: percentEncodedPath escapes a path byte by byte, and
 * trashInfoText puts the escaped place and the local deletion time under the "[Trash Info]"
 * header.
 */
#include "actions/TrashInfo.h"

#include <cstdio>

namespace {

bool keptAsIs(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~' || c == '/';
}

} // namespace

QByteArray percentEncodedPath(const QByteArray &path)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray encoded;
    // Three bytes is the most one input byte can become (a space turns into "%20"), so the buffer
    // never grows inside the loop.
    encoded.reserve(path.size() * 3);
    for (const char c : path) {
        if (keptAsIs(c)) {
            encoded += c;
            continue;
        }
        // Taken unsigned so a byte above 127 splits into two nibbles of 0..15; 0xC3 gives "%C3"
        // and not a negative index.
        const auto byte = static_cast<unsigned char>(c);
        encoded += '%';
        encoded += hex[byte >> 4];
        encoded += hex[byte & 15];
    }
    return encoded;
}

QByteArray trashInfoText(const QByteArray &place, std::time_t deleted)
{
    struct tm local;
    char date[32] = "1970-01-01T00:00:00";
    if (::localtime_r(&deleted, &local))
        std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return "[Trash Info]\nPath=" + percentEncodedPath(place) + "\nDeletionDate=" + date + '\n';
}
