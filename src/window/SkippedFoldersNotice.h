#pragma once

#include "engine/SearchFolder.h"

#include <QList>
#include <QString>

/// How many skipped entries the notice names before it only counts the rest.
constexpr qsizetype skippedFoldersNamed = 10;

/// The notice after a search about the folders, or single files, it could
/// not read: a count, the first of them with their reasons, one a line, then
/// "and N more.".
/// Reading a folder may be refused without anything being wrong with the
/// program, so this is a warning of its own, not a failure report.
QString skippedFoldersNotice(const QList<SkippedEntry> &skipped);
