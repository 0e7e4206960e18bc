/*
 * Helpers for the frozen-share tests, built on timers that tick every millisecond in the window's
 * own event loop. whenBlocked counts the ticks that find a thread of this process waiting and runs
 * its callback after the last one. searchWithFreeze applies the freeze before Start, or on the
 * first tick that sees a result row, and then hands over to whenBlocked. A child window reports
 * each step as a line on standard output and reads the parent's answer from standard input. The
 * parent reads those lines with lineOf, checks the child in /proc, and counts its own descriptors
 * under a folder.
 */
#include "FrozenShareSteps.h"

#include "FrozenShare.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    // Flushed at once, so the parent reading through a pipe sees each line as it is written, not
    // when the buffer fills.
    std::fflush(stdout);
}

} // namespace

void whenBlocked(QTimer &probe, const std::function<void()> &onBlocked, int answers)
{
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&probe, onBlocked, left = answers]() mutable {
        // `left` counts down only on ticks that find a waiter, so with answers 50 the callback
        // runs on the fiftieth such tick, each one an event the loop handled while blocked.
        if (FrozenShare::threadOfThisProcessWaits() && --left == 0) {
            probe.stop();
            onBlocked();
        }
    });
    probe.start();
}

void searchWithFreeze(WindowFixture &w, const QString &folder, bool midSearch, const std::function<void()> &freeze,
                      const std::function<void()> &onBlocked)
{
    w.choose(SizeMode::GreaterThan, "0", "Bytes");
    w.folders().appendRow(QFile::encodeName(folder));
    QTimer firstRow;
    QTimer probe;
    const auto frozen = [&] {
        freeze();
        whenBlocked(probe, onBlocked, 50);
    };
    firstRow.setInterval(1);
    QObject::connect(&firstRow, &QTimer::timeout, [&] {
        if (w.results().count() > 0) {
            firstRow.stop();
            frozen();
        }
    });
    // Mid-search, the freeze waits until the first tick that sees a row; before Start, it is armed
    // before the click.
    if (midSearch)
        firstRow.start();
    else
        frozen();
    w.window.startButton()->click();
}

ChildWindow::ChildWindow()
{
    window.endProcessOnClose();
    window.show();
}

void ChildWindow::close()
{
    say("BLOCKED");
    window.close();
}

void ChildWindow::askForFreeze()
{
    say("FREEZE");
    char answer[16] = {};
    // Anything but exactly "FROZEN\n", or end of input, ends the child at once with code 4,
    // running no exit handlers.
    if (!std::fgets(answer, sizeof answer, stdin) || std::strcmp(answer, "FROZEN\n") != 0)
        std::_Exit(4);
}

int ChildWindow::returned()
{
    say("RETURNED");
    return 3;
}

QByteArray lineOf(QProcess &child, int ms)
{
    const QDeadlineTimer deadline(ms);
    // The loop stops when a whole line is ready, or when a wait fails because the deadline has
    // passed or the pipe has closed.
    while (!child.canReadLine() && child.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    return child.canReadLine() ? child.readLine() : QByteArray();
}

bool mainThreadEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype after = line.lastIndexOf(')');
    // The state letter comes two bytes after the ')' that closes the command name; searching from
    // the last ')' skips any ')' inside the name. A stat file that won't open, or state Z, counts
    // as ended.
    return after < 0 || line.mid(after + 2, 1) == "Z";
}

int descriptorsUnder(const QString &folder)
{
    // Read by their links only: a look at the files themselves would ask the share.
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    DIR *fds = ::opendir("/proc/self/fd");
    int count = 0;
    while (const dirent *entry = fds ? ::readdir(fds) : nullptr) {
        char target[4096] = {};
        const ssize_t length = ::readlinkat(::dirfd(fds), entry->d_name, target, sizeof target - 1);
        // readlinkat does not end the target with a null, hence the length. The added '/' lets the
        // folder itself match while a sibling such as folder2 does not. The "." and ".." entries
        // fail readlinkat and count nothing.
        count += length > 0 && (QByteArray(target, length) + '/').startsWith(prefix);
    }
    if (fds)
        ::closedir(fds);
    return count;
}
