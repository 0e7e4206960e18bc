#pragma once

#include <QByteArrayList>
#include <QList>
#include <QRegularExpression>

/// The entries of an opened folder that the browser lists: its sub-folders
/// (links to folders among them) and, given `files`, the rest, each sorted
/// as the names read, hidden names left out. Returns the listing's error, 0
/// when every entry was read.
int listFolderEntries(int descriptor, QByteArrayList *folders, QByteArrayList *files);

/// The name patterns of a file filter such as "Text Files (*.txt *.text)".
QList<QRegularExpression> filterPatterns(const QString &filter);
