/*
 * Mounts a folder through sshfs, after checking for a temporary folder, FUSE access and the sshfs
 * and SFTP server programs. sshfs runs a shell script as its ssh command. The script records its
 * own process id and execs the SFTP server, so freeze() can SIGSTOP exactly that process. A
 * watchdog thread, coordinated through m_lock and m_thawed, resumes the server after a timeout
 * unless thaw() ends it first. The destructor thaws, detaches the mount and kills both processes.
 */
#include "FrozenShare.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char *const SftpServer = "/usr/lib/openssh/sftp-server";

bool mountInfoLists(const QString &mountPoint)
{
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return false;
    // Padding with spaces matches a whole mountinfo field. For example, ".../share" does not match
    // ".../share2".
    const QByteArray needle = ' ' + QFile::encodeName(mountPoint) + ' ';
    return info.readAll().contains(needle);
}

// sshfs runs this instead of ssh: it notes the server's id, then becomes the server.
QByteArray serverScript(const QString &pidFile)
{
    // exec keeps the shell's process id, so the id echoed is the server's. The trailing newline
    // lets the poll loop tell a complete file from a partial one.
    return "#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile) + "'\nexec " + SftpServer + "\n";
}

} // namespace

FrozenShare::FrozenShare()
{
    // The checks run in order, and the first failure's reason is kept. mount() runs only when all
    // of them pass.
    if (!m_dir.isValid())
        m_unavailable = QStringLiteral("no temporary folder");
    else if (::access("/dev/fuse", R_OK | W_OK) != 0)
        m_unavailable = QStringLiteral("no FUSE here (/dev/fuse cannot be opened)");
    else if (QStandardPaths::findExecutable(QStringLiteral("sshfs")).isEmpty() || ::access(SftpServer, X_OK) != 0)
        m_unavailable = QStringLiteral("sshfs or openssh-sftp-server is not installed");
    else
        mount();
}

QString FrozenShare::mountPoint() const
{
    return m_dir.filePath(QStringLiteral("share"));
}

QString FrozenShare::served() const
{
    return m_dir.filePath(QStringLiteral("served"));
}

QString FrozenShare::servedPath(const QString &path) const
{
    // The trailing '/' excludes the mount point itself and siblings such as "share2". For example,
    // mountPoint()+"/a/b" becomes served()+"/a/b", because mid() keeps the leading '/'.
    return path.startsWith(mountPoint() + '/') ? served() + path.mid(mountPoint().size()) : path;
}

void FrozenShare::mount()
{
    QDir().mkpath(mountPoint());
    QDir().mkpath(served());
    const QString script = m_dir.filePath(QStringLiteral("server.sh"));
    const QString pidFile = m_dir.filePath(QStringLiteral("server.pid"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(serverScript(pidFile)) < 0 || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        m_unavailable = QStringLiteral("cannot write the server script");
        return;
    }
    file.close();
    // Makes sshfs run the script in place of ssh.
    const QByteArray command = "ssh_command=" + QFile::encodeName(script);
    const QByteArray source = "share:" + QFile::encodeName(served());
    const QByteArray target = QFile::encodeName(mountPoint());
    const QByteArray log = QFile::encodeName(m_dir.filePath(QStringLiteral("sshfs.log")));
    // Taken before fork so the child can tell whether its parent died before the death signal was
    // armed.
    const pid_t parent = ::getpid();
    m_sshfs = ::fork();
    if (m_sshfs == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // a test that dies takes the share with it
        // If the parent is already gone, PR_SET_PDEATHSIG would never fire, so the child exits
        // instead of mounting.
        if (::getppid() != parent)
            ::_exit(127);
        // O_CLOEXEC applies only to this descriptor. The dup2 copies stay open across exec, so
        // sshfs output lands in the log read at failure.
        const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execlp("sshfs", "sshfs", "-f", "-o", command.constData(), "-o",
                 "cache=no,dir_cache=no,attr_timeout=0,entry_timeout=0,negative_timeout=0",
                 source.constData(), target.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // Set-up, not a test: sshfs says nothing when the mount is in place, and
    // the server notes its id when sshfs starts it.
    for (int tries = 0; tries < 2000 && (!m_mounted || m_server <= 0); ++tries) {
        // sshfs exited, so the mount failed. Clearing m_sshfs keeps the destructor from killing or
        // waiting on an already reaped process.
        if (::waitpid(m_sshfs, nullptr, WNOHANG) == m_sshfs) {
            m_sshfs = -1;
            QFile why(QFile::decodeName(log));
            m_unavailable = QStringLiteral("sshfs could not mount: ")
                            + (why.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(why.readAll().trimmed()) : QString());
            return;
        }
        m_mounted = mountInfoLists(mountPoint());
        QFile pid(pidFile);
        // Parsed only once the newline is present, so a half-written id is never read.
        if (const QByteArray text = pid.open(QIODevice::ReadOnly) ? pid.readAll() : QByteArray(); text.endsWith('\n'))
            m_server = text.trimmed().toInt();
        // Sleeps 10 ms per pass, and 2000 passes bound the wait at 20 s.
        if (!m_mounted || m_server <= 0)
            ::usleep(10000);
    }
    struct stat root;
    // After the loop, a stat of the mount root is the first real request through the share. Its
    // errno becomes the reason if it fails.
    if (!m_mounted || m_server <= 0)
        m_unavailable = QStringLiteral("sshfs did not mount within 20 s");
    else if (::stat(target.constData(), &root) != 0) // a first answer: the share is set up
        m_unavailable = QStringLiteral("the share does not answer: ") + QString::fromLocal8Bit(std::strerror(errno));
}

void FrozenShare::freeze(int safetySeconds)
{
    // Joins any earlier watchdog first, since assigning to a joinable std::thread calls
    // std::terminate.
    stopWatchdog();
    {
        const std::lock_guard lock(m_lock);
        // Set under the lock before the signal, so frozen() is already true while the server
        // stops.
        m_frozen = true;
    }
    ::kill(m_server, SIGSTOP);
    m_watchdog = std::thread([this, safetySeconds] {
        std::unique_lock lock(m_lock);
        // wait_for returns false only when the timeout passes while still frozen. Then the
        // watchdog clears the flag and resumes the server itself. For example, freeze(60) without
        // thaw() resumes after 60 s.
        if (!m_thawed.wait_for(lock, std::chrono::seconds(safetySeconds), [this] { return !m_frozen; })) {
            m_frozen = false;
            ::kill(m_server, SIGCONT);
        }
    });
}

bool FrozenShare::frozen() const
{
    const std::lock_guard lock(m_lock);
    return m_frozen;
}

void FrozenShare::thaw()
{
    // The guard matters because the destructor calls thaw() even when no server id was read, and
    // kill() with -1 would signal every permitted process.
    if (m_server > 0)
        ::kill(m_server, SIGCONT);
    stopWatchdog();
}

void FrozenShare::stopWatchdog()
{
    {
        const std::lock_guard lock(m_lock);
        m_frozen = false;
    }
    // The watchdog wakes, sees its predicate true and exits without signalling. The join then
    // waits for it.
    m_thawed.notify_all();
    if (m_watchdog.joinable())
        m_watchdog.join();
}

FrozenShare::~FrozenShare()
{
    // The server is resumed first so that stopped requests can finish or fail.
    thaw();
    // Detached first, so that nothing new enters; ending sshfs then fails
    // whatever still waits in the share.
    if (m_mounted && ::umount2(QFile::encodeName(mountPoint()).constData(), MNT_DETACH) != 0)
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), mountPoint()});
    // sshfs is killed and reaped so no zombie remains.
    if (m_sshfs > 0) {
        ::kill(m_sshfs, SIGKILL);
        ::waitpid(m_sshfs, nullptr, 0);
    }
    // The server was started by sshfs, so it is killed by its recorded id and not waited for here.
    if (m_server > 0)
        ::kill(m_server, SIGKILL);
}

bool FrozenShare::threadOfThisProcessWaits()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    // Each thread's wchan names the kernel function it sleeps in. An unreadable file gives an
    // empty array, which matches neither prefix.
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile wchan(tasks.filePath(task + QStringLiteral("/wchan")));
        const QByteArray wait = wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray();
        if (wait.startsWith("request_wait_answer") || wait.startsWith("fuse_"))
            return true;
    }
    return false;
}
