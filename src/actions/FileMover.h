#pragma once

#include <QByteArray>
#include <QString>

/// The path a file gets in a folder: the folder, one "/" unless the folder
/// already ends in one (as "/" does), and the source's name after its last "/".
QByteArray targetPathFor(const QByteArray &folder, const QByteArray &source);

/// Moves one file (exact path bytes) into a folder without ever replacing a file
/// of the same name there and without ever losing it: a rename on the same file
/// system, else a checked copy put in place before the source is deleted.
/// On failure the source stays, nothing is left behind in the folder, and
/// *reason (when given) names the action, the path and the cause.
bool moveFileInto(const QByteArray &source, const QByteArray &folder, QString *reason);
