#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <cstdint>
#include <functional>

/// The one place where long actions let the window run. Every yield point of a
/// walk calls yield(); the pending events are processed only when about 40 ms
/// have passed since they last began to be, so a walk with a yield per
/// sub-folder or per row keeps its speed while the window still repaints 25
/// times a second and a Stop press is answered within a blink. The pace is
/// counted from the start of a pump so that the time the window's own events
/// take does not stretch it; after a pump that took most of the interval the
/// walk still gets a quarter of it.
class EventPump final
{
public:
    /// beforePump runs right before the events are processed: it hands
    /// buffered rows and the latest progress text to the views.
    explicit EventPump(std::function<void()> beforePump = {});

    /// A yield point: processes pending events when the interval has passed,
    /// and tells whether it did.
    bool yield();
    /// Processes pending events now, whatever the interval.
    void pumpNow();
    /// Runs `work` on a thread of its own while the window processes its
    /// events, and returns when the work has: a file call that waits on a share
    /// whose server stopped answering never stops the window. Handlers that
    /// run meanwhile run as in any yield, and a close ends the process here.
    void waitFor(const std::function<void()> &work);
    /// The same wait, given up as soon as `giveUp` holds after events ran;
    /// true when the work returned. The work then goes on alone, and may
    /// return long after (see `WorkerCall`): it must own whatever it uses.
    bool waitFor(std::function<void()> work, const std::function<bool()> &giveUp);
    /// Hands buffered rows and progress to the views without processing events.
    void publish();

    static constexpr int defaultIntervalMs = 40;
    /// Tests set 0 so that every yield point lets queued events run.
    void setIntervalMs(int ms)
    {
        m_intervalMs = ms;
        m_nextPumpMs = std::min(m_nextPumpMs, m_clock.elapsed() + ms);
    }

    /// Called as a handler that may write, move or remove files starts. A
    /// walk that yielded meanwhile reads again what it read ahead; paints,
    /// timers and new rows leave the folders as they were.
    void noteFileWork() { ++m_fileWork; }
    /// How many such handlers have started.
    std::uint64_t fileWork() const { return m_fileWork; }

    /// True while some handler's yield or wait is processing events (a walk is under way).
    static bool insideYield() { return s_depth > 0; }

private:
    /// Milliseconds until the next pump is due, never below 0.
    qint64 untilNextPump() const;
    void pumpDone(qint64 startedMs);

    std::function<void()> m_beforePump;
    QElapsedTimer m_clock;
    qint64 m_nextPumpMs = 0;
    int m_intervalMs = defaultIntervalMs;
    std::uint64_t m_fileWork = 0;
    static inline int s_depth = 0;
};
