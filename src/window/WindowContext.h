#pragma once

#include "base/ApplicationTitle.h"

#include <QString>

class EventPump;
class PlatformServices;
class WindowPointer;

/// What the button handlers of the main window share: the services, the pump
/// that long actions yield through, and the window's pointer value. Each
/// handler gets the lists, views and buttons it acts on by itself.
struct WindowContext
{
    PlatformServices &services;
    EventPump &pump;
    WindowPointer &pointer;
};

/// The fixed location text that a handler's failure reports name; it ends in a blank.
inline QString handlerLocation(const char *handler)
{
    return QStringLiteral("in Pellucine11/7/20137/25/2013.Form1.") + QLatin1String(handler) + QLatin1Char(' ');
}
