#include "window/EventPump.h"

#include <QCoreApplication>

EventPump::EventPump(std::function<void()> beforePump)
    : m_beforePump(std::move(beforePump))
{
    m_sinceLastPump.start();
}

bool EventPump::yield()
{
    if (m_sinceLastPump.elapsed() < m_intervalMs)
        return false;
    pumpNow();
    return true;
}

void EventPump::publish()
{
    if (m_beforePump)
        m_beforePump();
}

void EventPump::pumpNow()
{
    publish();
    ++s_depth;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --s_depth;
    m_sinceLastPump.restart();
}
