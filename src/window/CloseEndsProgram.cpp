#include "window/CloseEndsProgram.h"

#include "base/UniqueFd.h"
#include "engine/DirectoryEntries.h"
#include "window/EventPump.h"
#include "window/WorkerCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The process's connections: the display's, the session bus's, pipes to
// whoever reads our output. Told apart by the names /proc gives them, since
// fstat on a file of a share that stopped answering would wait for it too,
// and only these are closed: closing a file of such a share waits as well.
std::vector<int> connections()
{
    std::vector<int> found;
    const UniqueFd fds(::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fds.valid())
        return found;
    DirectoryEntries entries;
    entries.start(fds.get());
    DirectoryEntry entry;
    while (entries.next(entry)) {
        char target[32] = {};
        const ssize_t length = ::readlinkat(fds.get(), entry.name.data(), target, sizeof target - 1);
        const std::string_view kind(target, length > 0 ? std::size_t(length) : 0);
        const int fd = std::atoi(entry.name.data());
        if (fd != fds.get() && (kind.starts_with("socket:") || kind.starts_with("pipe:")))
            found.push_back(fd);
    }
    return found;
}

// Ends the process here, as a kill would. A thread that waits on a share
// whose server stopped answering holds the process, and with it every
// descriptor it has, until the share answers; so its connections are closed
// first: the display server drops the windows at once, and whoever reads our
// output sees its end.
[[noreturn]] void endProcessNow()
{
    std::fflush(nullptr);
    for (const int fd : connections())
        ::close(fd);
    std::_Exit(0);
}

} // namespace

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
    // Inside a yield the action must not go on to its next step; with a worker
    // still out, the end must not wait for it.
    if (EventPump::insideYield() || WorkerCall::running() > 0)
        endProcessNow();
    QCoreApplication::quit();
    return false;
}
