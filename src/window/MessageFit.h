#pragma once

#include <QSize>
#include <QString>

class QFontMetrics;

/// Fits a message's text into a box that stays on the screen: a line wider
/// than room is broken (after a blank, else after a "/", else anywhere) into
/// at most four rows, and when a line needs more, or the lines would be taller
/// than room, the longest are shortened in the
/// middle ("..."), so that a path keeps its start and its file name; with more
/// lines than fit, the lines in the middle give way to one "...". Lines are
/// separated by "\n" in and out; a text that fits comes back unchanged.
QString fitMessage(const QString &text, const QFontMetrics &metrics, QSize room);
