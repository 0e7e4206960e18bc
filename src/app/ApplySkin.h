#pragma once

#include <QString>

class QWidget;
class SkinLayer;

/// The skin file's place below the program's folder.
inline constexpr const char *SkinFileName = "x/o.cjs";

/// When "x/o.cjs" is an ordinary file in programDir: turns the window and its
/// option buttons, check boxes, frames and labels to the button-face colour,
/// then drives the skin layer (load, options | 1, switches 5 and 10 on, apply).
/// Without the file nothing changes. True when the skin file was found.
bool ApplySkin(QWidget &window, const QString &programDir, SkinLayer &skin);
