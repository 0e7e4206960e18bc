#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

/// Whether the last name of a path shown in a dialog must already exist (a
/// folder picked in a browser) or may be a new name the user typed (a file to save).
enum class ShownPathEnd { Existing, MayBeNew };

/// The exact bytes of the path that a dialog showed as text. A name that is
/// not UTF-8 reaches a dialog's text with U+FFFD in place of its odd bytes, and
/// that text encodes to another name; so each such name is looked up among its
/// folder's real entries, and the one entry that reads the same is taken.
/// Nothing when no entry or more than one reads that way (or the folder cannot
/// be listed); *why then says which. A new last name is taken as typed.
std::optional<QByteArray> shownPathBytes(const QString &shown, ShownPathEnd end, QString *why);
