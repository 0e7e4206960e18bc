#pragma once

#include <QString>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>
#include <sys/types.h>
#include <thread>

/// A FUSE share whose server can be made to stop answering, as a network
/// share does when its server hangs: sshfs serves a private folder through
/// the SFTP server of OpenSSH (run directly, no sshd, no network), and
/// freeze() stops that server with SIGSTOP, so every call into the share
/// waits in the kernel until thaw() lets it go on. No caching: every call is
/// a request. Needs root (or fusermount3), /dev/fuse and the packages sshfs
/// and openssh-sftp-server; unavailable() says why it could not mount.
///
/// The mount and both processes are ended by their ids at destruction, also
/// when a test fails; if the test process dies, sshfs dies with it.
class FrozenShare final
{
public:
    FrozenShare();
    ~FrozenShare();
    FrozenShare(const FrozenShare &) = delete;
    FrozenShare &operator=(const FrozenShare &) = delete;

    /// Why there is no share here (print it and skip); empty when mounted.
    QString unavailable() const { return m_unavailable; }
    /// The share's mount point.
    QString mountPoint() const;
    /// The folder the server serves: what the share shows, reached without it
    /// (so a test can look while the share is frozen).
    QString served() const;
    /// For a path on the share, the same file as the server keeps it (to look
    /// at while the share is frozen); any other path as it is.
    QString servedPath(const QString &path) const;

    /// Stops the server. A test that forgets to thaw is thawed after
    /// `safetySeconds`, so a window that blocks on the share fails its test
    /// instead of hanging it.
    void freeze(int safetySeconds = 60);
    /// Lets the server answer again.
    void thaw();
    /// True from freeze() until thaw() or the safety thaw.
    bool frozen() const;

    /// True when a thread of this process waits for an answer from a FUSE
    /// server (the kernel names the wait `request_wait_answer`, or one of its
    /// own `fuse_` functions).
    static bool threadOfThisProcessWaits();

private:
    void mount();
    void stopWatchdog();

    QTemporaryDir m_dir;
    QString m_unavailable;
    pid_t m_sshfs = -1;
    pid_t m_server = -1;
    bool m_mounted = false;
    mutable std::mutex m_lock;
    std::condition_variable m_thawed;
    bool m_frozen = false;
    std::thread m_watchdog;
};
