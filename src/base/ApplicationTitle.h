#pragma once

#include <QString>

/// The program's name as its user sees it: the window's title, the application
/// name, and the caption of every message box that names no title of its own.
inline const QString applicationTitle = QStringLiteral("Dunmarrow");
