#pragma once

#include <QByteArray>
#include <QList>

/// What "dunmarrow [FOLDER...]" was asked.
enum class StartRequest { Window, Help, Version, UnknownOption };

/// -h, --help, --version or an option neither this program nor Qt knows,
/// before any "--" (the first of them decides; unknown names it). Checked
/// before the window system is reached, so all work without a display.
StartRequest startRequest(int argc, char **argv, QByteArray *unknown = nullptr);

/// The usage text printed for --help and after an unknown option.
QByteArray startUsage();

/// The folders named on the command line, in order, as the folder browser
/// would add them: made absolute, "." parts and doubled "/" dropped, no
/// trailing "/". An argument that is no folder is left out and named in
/// complaints, one line each. A first "--" ends the options and is dropped.
QList<QByteArray> startFolders(int argc, char **argv, QList<QByteArray> &complaints);
