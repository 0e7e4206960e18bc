#pragma once

#include "WindowFixture.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QProcess;
class QTimer;

/// Runs `onBlocked` once, from the window's event loop, when the window has
/// answered `answers` probes while a thread of this process waited on the
/// share: the window answered while a worker was blocked.
void whenBlocked(QTimer &probe, const std::function<void()> &onBlocked, int answers = 1);

/// Searches `folder` for every file, with the share frozen by `freeze` before
/// Start or, `midSearch`, once the search has listed its first row; then
/// `onBlocked` runs once, from the window's event loop, when the window has
/// answered over and over while a thread waited on the frozen share (not
/// once only, before the walk came to the share itself). Returns when the
/// search has.
void searchWithFreeze(WindowFixture &w, const QString &folder, bool midSearch, const std::function<void()> &freeze,
                      const std::function<void()> &onBlocked);

/// In a child process that the test runs: the window, set to end the process
/// when it closes; it talks to the test in lines on its standard output.
struct ChildWindow : WindowFixture
{
    ChildWindow();
    /// Closes the window while a thread waits on the share: the process must end here.
    void close();
    /// Asks the test to freeze the share, and waits until it has.
    static void askForFreeze();
    /// The process went on past the close.
    static int returned();
};

/// The next line the child writes, waiting for it up to `ms`; empty when none came.
QByteArray lineOf(QProcess &child, int ms);

/// The process's first thread has ended (the rest may still wait on the share).
bool mainThreadEnded(qint64 pid);

/// The descriptors of this process open on files under `folder`.
int descriptorsUnder(const QString &folder);
