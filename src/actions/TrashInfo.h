#pragma once

#include <QByteArray>
#include <ctime>

/// The info file that lets any desktop, and trash-cli, put a trashed file
/// back: "[Trash Info]", then Path= with the file's place percent-encoded
/// byte by byte (so a name that is not UTF-8 survives), then DeletionDate=
/// in local time.
QByteArray trashInfoText(const QByteArray &place, std::time_t deleted);

/// The bytes of a path as Path= holds them: every byte but the unreserved
/// ones and "/" as %XX.
QByteArray percentEncodedPath(const QByteArray &path);
