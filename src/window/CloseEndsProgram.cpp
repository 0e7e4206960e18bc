#include "window/CloseEndsProgram.h"

#include "window/EventPump.h"
#include "window/WorkerCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Ends the process here, as a kill would. A thread that waits on a share
// whose server stopped answering holds the process, and with it every
// descriptor it has, until the share answers; so the descriptors are closed
// first: the display server drops the windows at once, and whoever reads our
// output sees its end.
[[noreturn]] void endProcessNow()
{
    std::fflush(nullptr);
    if (::syscall(SYS_close_range, 0U, ~0U, 0U) != 0) {
        for (int fd = 0; fd < 1024; ++fd)
            ::close(fd);
    }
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
