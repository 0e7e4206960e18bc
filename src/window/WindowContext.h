#pragma once

#include "base/ApplicationTitle.h"

#include <QString>

class EventPump;
class MainWindow;
class PlatformServices;
class WindowPointer;

/// What every button handler of the main window works with.
struct WindowContext
{
    MainWindow &window;
    PlatformServices &services;
    EventPump &pump;
    WindowPointer &pointer;
};

/// The fixed location text that a handler's failure reports name; it ends in a blank.
inline QString handlerLocation(const char *handler)
{
    return QStringLiteral("in Pellucine11/7/20137/25/2013.Form1.") + QLatin1String(handler) + QLatin1Char(' ');
}
