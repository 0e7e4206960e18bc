#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

class QSocketNotifier;

/// Runs one call that may wait without end (on a network or FUSE share whose
/// server stopped answering) on a worker thread (an idle one, or a new one
/// when every worker is busy or stuck), and tells the window's
/// thread through its event loop when the call is over. Nothing ever waits
/// for that thread: a window that gives up on the call (the browser closed,
/// the program ends) simply stops listening, and the call runs to its end
/// alone or dies with the process. Whatever the call uses beyond the window's
/// own wait must therefore live in the work function itself.
class WorkerCall final : public QObject
{
    Q_OBJECT
public:
    /// Starts `work` at once on a worker thread.
    explicit WorkerCall(std::function<void()> work, QObject *parent = nullptr);
    ~WorkerCall() override;

    /// True once the work has returned; safe to ask at any time.
    bool isDone() const;
    /// Waits on this thread, up to `ms`, for the work to return; true when it
    /// has. For work that is done at once where nothing waits.
    bool waitDone(int ms) const;
    /// How many calls have started and not yet returned, in the whole program.
    static int running() { return s_running.load(); }

signals:
    /// The work has returned; emitted on the thread that made the call.
    void done();

public:
    struct Shared; // the call as its thread sees it

private:
    void takeWakeUp();

    static inline std::atomic<int> s_running{0};
    std::shared_ptr<Shared> m_shared;
    QSocketNotifier *m_notifier = nullptr;
};
