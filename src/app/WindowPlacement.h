#pragma once

#include <QPointF>
#include <QSizeF>

class QWidget;

/// Twips per screen pixel at the usual resolution (1/1440 inch at 96 dpi).
inline constexpr double TwipsPerPixel = 15.0;

/// The top-left corner, in twips, that puts a window of windowSize in the
/// middle of a screen of screenSize. Halves are kept; a window larger than
/// the screen gets a negative edge.
QPointF centeredTopLeft(QSizeF screenSize, QSizeF windowSize);

/// Places the window in the middle of the primary screen.
void CenterOnScreen(QWidget &window);
