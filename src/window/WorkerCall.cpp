#include "window/WorkerCall.h"

#include "base/UniqueFd.h"

#include <QSocketNotifier>
#include <atomic>
#include <cstdint>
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
        --WorkerCall::s_running;
        work = nullptr; // what it captured goes now, on this thread
        done.store(true, std::memory_order_release);
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeUp.get(), &one, sizeof one);
    }
};

WorkerCall::WorkerCall(std::function<void()> work, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->work = std::move(work);
    ++s_running; // counted from here, so that a close meanwhile sees it
    if (m_shared->wakeUp.valid()) {
        m_notifier = new QSocketNotifier(m_shared->wakeUp.get(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &WorkerCall::takeWakeUp);
    }
    if (m_notifier) {
        try {
            std::thread([shared = m_shared] { shared->run(); }).detach();
            return;
        } catch (const std::system_error &) {
            // No thread to be had: the call runs here, as it did before threads.
        }
    }
    m_shared->run(); // wakes the notifier, if there is one
    if (!m_notifier)
        QMetaObject::invokeMethod(this, &WorkerCall::done, Qt::QueuedConnection);
}

WorkerCall::~WorkerCall() = default;

bool WorkerCall::isDone() const
{
    return m_shared->done.load(std::memory_order_acquire);
}

void WorkerCall::takeWakeUp()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t taken = ::read(m_shared->wakeUp.get(), &count, sizeof count);
    m_notifier->setEnabled(false);
    emit done();
}
