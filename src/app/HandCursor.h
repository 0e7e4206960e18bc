#pragma once

#include <QByteArray>
#include <QCursor>
#include <QPoint>
#include <QString>
#include <optional>

/// The hand pointer shown over the buttons, from a Windows cursor file.
namespace HandCursor {

/// The cursor file's name beside the program.
inline constexpr const char *FileName = "HAND-M.CUR";

/// The hot spot of the first image of a .cur file's bytes; nothing when the
/// bytes are not a cursor file (icon directory of type 2 with an entry).
std::optional<QPoint> hotSpot(const QByteArray &curFile);

/// The cursor in a .cur file; nothing when the file is missing or is not a
/// cursor the image loader can read.
std::optional<QCursor> load(const QString &path);

/// "HAND-M.CUR" in the program's folder, when there is a readable one.
std::optional<QCursor> loadBeside(const QString &programDir);

} // namespace HandCursor
