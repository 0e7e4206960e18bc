#pragma once

#include <QObject>

class QWidget;

/// Closing the main window ends the program at once. When the close arrives
/// inside a yield of a running walk, the walk must not go on to show "Done."
/// or any other dialog, so the process ends right there; every setting is
/// already on disk because each change was written when it happened. So it
/// does while a worker call is out (`WorkerCall`): a thread waiting on a share
/// that stopped answering is never waited for, and the window goes at once.
///
/// Work that an end between two of its steps would leave half done (a file
/// rewritten in place, half new and half old) holds a Wait while it runs: a
/// close meanwhile is carried out when the last Wait ends, after the work's
/// own message.
class CloseEndsProgram final : public QObject
{
    Q_OBJECT
public:
    explicit CloseEndsProgram(QObject *parent = nullptr) : QObject(parent) {}

    /// While one exists, a close of the window waits for it.
    class Wait final
    {
    public:
        explicit Wait(QWidget &window) : m_window(window) { ++s_waits; }
        ~Wait();
        Wait(const Wait &) = delete;
        Wait &operator=(const Wait &) = delete;

    private:
        QWidget &m_window;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static inline int s_waits = 0;
    static inline bool s_closeWaiting = false;
};
