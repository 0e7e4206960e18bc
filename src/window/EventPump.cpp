#include "window/EventPump.h"

#include "window/WorkerCall.h"

#include <QCoreApplication>
#include <algorithm>

EventPump::EventPump(std::function<void()> beforePump)
    : m_beforePump(std::move(beforePump))
{
    m_clock.start();
    m_nextPumpMs = m_intervalMs;
}

qint64 EventPump::untilNextPump() const
{
    return std::max<qint64>(0, m_nextPumpMs - m_clock.elapsed());
}

void EventPump::pumpDone(qint64 startedMs)
{
    m_nextPumpMs = std::max(startedMs + m_intervalMs, m_clock.elapsed() + m_intervalMs / 4);
}

bool EventPump::yield()
{
    if (untilNextPump() > 0)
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
    const qint64 started = m_clock.elapsed();
    publish();
    ++s_depth;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --s_depth;
    pumpDone(started);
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
    if (call.waitDone(int(untilNextPump())))
        return true;
    const qint64 started = m_clock.elapsed();
    publish();
    ++s_depth;
    while (!call.isDone() && !giveUp())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    --s_depth;
    pumpDone(started);
    return call.isDone();
}
