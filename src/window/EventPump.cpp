#include "window/EventPump.h"

#include "window/WorkerCall.h"

#include <QCoreApplication>
#include <algorithm>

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

void EventPump::waitFor(const std::function<void()> &work)
{
    // The work is used by reference: this frame lasts until it has returned,
    // unless the process ends first.
    waitFor([&work] { work(); }, [] { return false; });
}

bool EventPump::waitFor(std::function<void()> work, const std::function<bool()> &giveUp)
{
    WorkerCall call(std::move(work));
    // Most calls are done at once: they wait no longer than the next pump
    // would come anyway, and the window runs only when a call takes longer.
    if (call.waitDone(std::max(0, m_intervalMs - int(m_sinceLastPump.elapsed()))))
        return true;
    publish();
    ++s_depth;
    while (!call.isDone() && !giveUp())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    --s_depth;
    m_sinceLastPump.restart();
    return call.isDone();
}
