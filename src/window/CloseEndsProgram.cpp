#include "window/CloseEndsProgram.h"

#include "window/EventPump.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdio>
#include <cstdlib>

bool CloseEndsProgram::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    if (EventPump::insideYield()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    QCoreApplication::quit();
    return false;
}
