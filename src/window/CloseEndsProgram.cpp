#include "window/CloseEndsProgram.h"

#include "window/EventPump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

CloseEndsProgram::Wait::~Wait()
{
    if (--s_waits > 0 || !s_closeWaiting)
        return;
    s_closeWaiting = false;
    m_window.close();
}

bool CloseEndsProgram::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    if (s_waits > 0) {
        s_closeWaiting = true;
        event->ignore();
        return true;
    }
    if (EventPump::insideYield()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    QCoreApplication::quit();
    return false;
}
