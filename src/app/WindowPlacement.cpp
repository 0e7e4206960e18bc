/*
 * Centres a window on the primary screen. The arithmetic is done in twips, 15 to a pixel, and only
 * the final move is rounded to whole pixels.
 */
#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

QPointF centeredTopLeft(QSizeF screenSize, QSizeF windowSize)
{
    return {(screenSize.width() - windowSize.width()) / 2.0,
            (screenSize.height() - windowSize.height()) / 2.0};
}

void CenterOnScreen(QWidget &window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize frame = window.frameGeometry().size();
    // A 1920-pixel screen and an 801-pixel frame give x = (28800 − 12015) / 2 = 8392.5 twips. That
    // is 559.5 pixels, which lround makes 560.
    const QPointF twips = centeredTopLeft(QSizeF(area.size()) * TwipsPerPixel,
                                          QSizeF(frame) * TwipsPerPixel);
    // Whole pixels only when the window is actually placed.
    window.move(area.x() + int(std::lround(twips.x() / TwipsPerPixel)),
                area.y() + int(std::lround(twips.y() / TwipsPerPixel)));
}
