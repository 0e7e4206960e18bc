#include "window/WorkerCall.h"

#include "base/UniqueFd.h"

#include <QSocketNotifier>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>

/// Kept alive by the window's side and by the thread, whichever ends last: the
/// thread writes to the descriptor when done, so it must outlive a window that
/// stopped listening.
struct WorkerCall::Shared
{
    std::function<void()> work;
    UniqueFd wakeUp{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::atomic<bool> done{false};

    void run()
    {
        work();
        work = nullptr; // what it captured goes now, on this thread
        done.store(true, std::memory_order_release);
        --WorkerCall::s_running;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeUp.get(), &one, sizeof one);
    }
};

namespace {

/// The threads that carry out the calls. A thread that has nothing to do
/// sleeps until the next call; a new one starts only when every thread is
/// busy (or stuck on a share), so a row's call costs a hand-over, not a
/// thread. Never destroyed and never joined: a thread stuck in a share must
/// not hold up the program's end.
class WorkerThreads final
{
public:
    static WorkerThreads &instance()
    {
        static auto *threads = new WorkerThreads; // left alive on purpose, see above
        return *threads;
    }

    /// False when no thread could be started for the call.
    bool start(std::shared_ptr<WorkerCall::Shared> call)
    {
        std::unique_lock lock(m_lock);
        m_calls.push_back(std::move(call));
        if (m_idle > 0) {
            --m_idle;
            m_wake.notify_one();
            return true;
        }
        try {
            std::thread([this] { serve(); }).detach();
            return true;
        } catch (const std::system_error &) {
            m_calls.pop_back();
            return false;
        }
    }

private:
    void serve()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_calls.empty(); });
            std::shared_ptr<WorkerCall::Shared> call = std::move(m_calls.front());
            m_calls.pop_front();
            lock.unlock();
            call->run();
            call.reset();
            lock.lock();
            ++m_idle;
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<WorkerCall::Shared>> m_calls;
    int m_idle = 0; // threads asleep, each promised to no call yet
};

} // namespace

WorkerCall::WorkerCall(std::function<void()> work, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->work = std::move(work);
    ++s_running; // counted from here, so that a close meanwhile sees it
    if (m_shared->wakeUp.valid()) {
        m_notifier = new QSocketNotifier(m_shared->wakeUp.get(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &WorkerCall::takeWakeUp);
        if (WorkerThreads::instance().start(m_shared))
            return;
    }
    // No descriptor or no thread to be had: the call runs here, as it did
    // before threads.
    m_shared->run(); // wakes the notifier, if there is one
    if (!m_notifier)
        QMetaObject::invokeMethod(this, &WorkerCall::done, Qt::QueuedConnection);
}

WorkerCall::~WorkerCall() = default;

bool WorkerCall::isDone() const
{
    return m_shared->done.load(std::memory_order_acquire);
}

bool WorkerCall::waitDone(int ms) const
{
    if (isDone() || !m_notifier)
        return isDone();
    pollfd wake{m_shared->wakeUp.get(), POLLIN, 0};
    ::poll(&wake, 1, ms);
    return isDone();
}

void WorkerCall::takeWakeUp()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t taken = ::read(m_shared->wakeUp.get(), &count, sizeof count);
    m_notifier->setEnabled(false);
    emit done();
}
