/*
 * Tests each named file operation by running its driver under strace: once to count the file calls
 * made in the operation's thread, then once for each occurrence of each call and each way of
 * failing it. The data function turns the counted calls into rows. The test function prepares
 * fresh files and makes strace inject the failure at exactly that occurrence. It then confirms the
 * injection landed between the begin and end markers and asks the operation to judge the files by
 * how the run ended. Killed runs of operations that replace by rename are run again and must then
 * succeed.
 */
#include "SystemCallFaultCases.h"
#include "TraceLines.h"

#include "support/MountedDisk.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

using namespace SystemCallFaultCases;
using namespace TraceLines;

namespace {

// The driver program's path, taken from the build-defined ONE_FILE_OPERATION.
const QString Driver = QStringLiteral(ONE_FILE_OPERATION);

// Splits on single spaces, so a doubled space would add an empty name, which matches no call.
QStringList callList(const char *names)
{
    return QString::fromLatin1(names).split(QLatin1Char(' '));
}

/// The calls that touch files, folders or their descriptors; any other call
/// (memory, time, randomness) is not the operations' business to survive.
const QStringList FileCalls = callList(
    "openat open creat read pread64 readv preadv write pwrite64 writev pwritev lseek fstat newfstatat "
    "stat lstat statx statfs fstatfs fsync fdatasync linkat link renameat2 renameat rename unlinkat unlink "
    "fchown fchownat chown fchmod fchmodat chmod fsetxattr flistxattr fgetxattr setxattr lsetxattr "
    "getxattr lgetxattr listxattr llistxattr utimensat copy_file_range sendfile ftruncate truncate "
    "fallocate close mkdir mkdirat symlink symlinkat readlink readlinkat getdents64 flock fcntl ioctl "
    "access faccessat faccessat2");
// Calls for which a full disk (ENOSPC) is also tried besides EIO.
const QStringList Writes
    = callList("write pwrite64 writev pwritev copy_file_range fallocate ftruncate fsync fdatasync fsetxattr");
// Calls that are also failed with EINTR.
const QStringList Interruptible
    = callList("read pread64 readv preadv write pwrite64 writev pwritev copy_file_range openat open flock");
// Calls given a zero return, which the operation reads as an early end of the data.
const QStringList Reads = callList("read pread64 readv preadv copy_file_range");
// Flushes: an error injected into one must not end in reported success.
const QStringList Flushes = callList("fsync fdatasync");

/// What is done to one occurrence of a call: errors, a short read (a read
/// that finds the end early) and a kill as the call starts.
QStringList injectionsFor(const QString &call)
{
    // Every call gets EIO and a kill; for example "write" gets EIO, ENOSPC, EINTR and KILL, while
    // "close" gets only EIO and KILL.
    QStringList injections{QStringLiteral("error=EIO")};
    if (Writes.contains(call))
        injections << QStringLiteral("error=ENOSPC");
    if (Interruptible.contains(call))
        injections << QStringLiteral("error=EINTR");
    if (Reads.contains(call))
        injections << QStringLiteral("retval=0");
    return injections << QStringLiteral("signal=KILL");
}

/// How often each file call ran in the operation's thread: before the
/// operation (the begin marker included), and within it.
struct CallCounts
{
    // Includes the begin marker's own call, because a line is counted before it is tested for the
    // marker; strace's when= counts from the thread's start, so these are added to the occurrence.
    QMap<QString, int> before;
    QMap<QString, int> within;
    QString problem;
    // Added to the injection run's trace filter so that the markers still appear in its trace.
    QString marker; ///< the call that access() is on this machine
};

// Lines with no call name before a parenthesis, such as exit notices, give an empty name, which is
// in no call list.
QString callOf(const QByteArray &line)
{
    const qsizetype paren = line.indexOf('(');
    return paren > 0 ? QString::fromLatin1(line.left(paren)) : QString();
}

/// Counts the calls of a full trace of one thread per file (strace -ff).
CallCounts countCalls(const QString &tracePrefix)
{
    CallCounts counts;
    const QFileInfo prefix(tracePrefix);
    // strace -ff writes one file per thread, named prefix.PID; they are read in listing order.
    const QStringList files = QDir(prefix.path()).entryList({prefix.fileName() + QStringLiteral(".*")});
    for (const QString &name : files) {
        QFile file(prefix.path() + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        // A thread's file is used only if it reaches phase 2, having seen both markers.
        int phase = 0; // 0 before the operation, 1 within, 2 after
        QMap<QString, int> before, within;
        for (const QByteArray &line : lines) {
            const QString call = callOf(line);
            if (phase == 0 && FileCalls.contains(call))
                ++before[call];
            // The marker lines themselves are never counted in within, because the else-if chain
            // stops at them.
            if (line.contains(BeginMarker.toLatin1())) {
                phase = 1;
                counts.marker = call;
            } else if (line.contains(EndMarker.toLatin1())) {
                phase = 2;
            } else if (phase == 1 && FileCalls.contains(call)) {
                ++within[call];
            }
        }
        // The first thread that saw both markers supplies all counts; the other threads' counts
        // are thrown away.
        if (phase == 2)
            return {before, within, {}, counts.marker};
    }
    // Reached when no file holds both markers, including when the prefix matched no file at all.
    counts.problem = QStringLiteral("no thread ran the operation from marker to marker");
    return counts;
}

/// How one traced run ended, or why it cannot be judged.
struct Run
{
    Ending ending = Ending::Failed;
    QString said;    ///< the operation's reason for a failure
    QString problem; ///< what went wrong with the run itself
};

// Runs strace with its own arguments, then "--", the driver and the operation's arguments;
// killExpected decides whether a crash exit means the injected kill or a problem.
Run runUnder(const QStringList &straceArguments, const QStringList &arguments, bool killExpected)
{
    QProcess process;
    process.start(QStringLiteral("strace"),
                  straceArguments + QStringList{QStringLiteral("--"), Driver} + arguments);
    Run run;
    // A run still going after 30 s is killed and reported as a problem, so the row fails instead
    // of hanging.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        run.problem = QStringLiteral("the operation did not end within 30 s");
        return run;
    }
    run.said = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // Exit code 1 with something on stdout is the operation's own reported failure, and the ending
    // stays Failed. Code 1 with stdout empty, or any other non-zero code, is a problem with the
    // run itself; for example "exit status 2: …" carries stderr.
    if (process.exitStatus() == QProcess::CrashExit && killExpected)
        run.ending = Ending::Killed;
    else if (process.exitStatus() == QProcess::CrashExit)
        run.problem = QStringLiteral("the operation crashed: %1").arg(errors);
    else if (process.exitCode() == 0)
        run.ending = Ending::Succeeded;
    else if (process.exitCode() != 1 || run.said.isEmpty()) // strace's own failures say nothing on stdout
        run.problem = QStringLiteral("exit status %1: %2").arg(process.exitCode()).arg(errors);
    return run;
}

/// Whether the injection hit a call between the markers: the counts of a
/// run are only valid while start-up makes the same calls every time.
QString landedWithin(const QString &tracePath)
{
    // Only the first line that shows an injection or a SIGKILL decides, by the phase it fell in.
    const auto lines = phasedLines(tracePath);
    if (lines.isEmpty())
        return QStringLiteral("no trace");
    for (const auto &[phase, line] : lines)
        if (line.contains("(INJECTED)") || line.contains("killed by SIGKILL"))
            return phase == Phase::Within ? QString() : QStringLiteral("the injection hit a call outside the operation");
    // No injected line means the when= count did not match: start-up made fewer calls of that kind
    // than in the counting run.
    return QStringLiteral("the injection never happened (start-up made other calls than when counted?)");
}

QString endingText(Ending ending)
{
    switch (ending) {
    case Ending::Succeeded:
        return QStringLiteral("reported success");
    case Ending::Failed:
        return QStringLiteral("reported failure");
    case Ending::Killed:
        return QStringLiteral("killed");
    }
    return {};
}

} // namespace

/// Runs each file operation that must never lose data once for every file
/// system call it makes, failing that call (an error, a short read, a kill),
/// and checks that the files are left whole, in one place, and that the
/// operation said so truly.
class SystemCallFaultTest final : public QObject
{
    Q_OBJECT

private:
    // Mount point of the tmpfs that serves as the other file system for moves.
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    QString m_mountProblem;
    // Holds every run's folders and the trace files written beside them.
    QTemporaryDir m_work;
    // An ext4 image for the trash into the top folder of a disk.
    std::unique_ptr<MountedDisk> m_image;
    QString m_imageProblem;

    void mountImage()
    {
        // m_imageProblem stays empty while the image is mounted; rows that need the image are
        // skipped otherwise.
        m_image = std::make_unique<MountedDisk>(16);
        if (!m_image->mounted())
            m_imageProblem = QStringLiteral("cannot make and mount an ext4 image (mkfs.ext4, a loop device)");
    }

    /// A fresh operation's files and arguments in new folders under the work folder.
    struct Prepared
    {
        std::unique_ptr<Operation> operation;
        std::unique_ptr<QTemporaryDir> dir;
        std::unique_ptr<QTemporaryDir> other;
        QStringList arguments;
        QString problem;
    };

    // Each call makes a new operation and new temporary folders, so every run starts from the
    // files that prepare() builds. If an operation asks for both another file system and an image,
    // the image folder is the one kept.
    Prepared prepare(const QString &name)
    {
        Prepared p;
        p.operation = make(name);
        p.dir = std::make_unique<QTemporaryDir>(m_work.filePath(QStringLiteral("run-XXXXXX")));
        if (p.operation->needsOtherFileSystem())
            p.other = std::make_unique<QTemporaryDir>(m_mountPoint.filePath(QStringLiteral("run-XXXXXX")));
        if (p.operation->needsImage())
            p.other = std::make_unique<QTemporaryDir>(m_image->filePath(QStringLiteral("run-XXXXXX")));
        if (!p.dir->isValid() || (p.other && !p.other->isValid())) {
            p.problem = QStringLiteral("cannot make the run's folders");
            return p;
        }
        // Empty arguments with p.problem set mean the starting files could not be made.
        p.arguments
            = p.operation->prepare(QFile::encodeName(p.dir->path()),
                                   p.other ? QFile::encodeName(p.other->path()) : QByteArray(), p.problem);
        return p;
    }

    void addNamingRefusals(const QString &name, int occurrence, int of, const CallCounts &counts);
    QStringList afterAKillTheNextRunCleansUp(const Prepared &p);

    // One uninjected run, traced with -ff so that each thread's calls can be told apart. The trace
    // files are named after the run folder and so lie in m_work, which is where they are deleted
    // from.
    CallCounts count(const QString &name)
    {
        Prepared p = prepare(name);
        if (p.arguments.isEmpty())
            return {{}, {}, p.problem, {}};
        // One trace file a thread (prefix.PID): injections are counted per thread.
        const QString prefix = p.dir->path() + QStringLiteral(".count");
        const Run run = runUnder({QStringLiteral("-f"), QStringLiteral("-ff"), QStringLiteral("-o"), prefix},
                                 p.arguments, false);
        CallCounts counts = countCalls(prefix);
        const QString traces = QFileInfo(prefix).fileName() + QStringLiteral(".*");
        for (const QString &file : QDir(m_work.path()).entryList({traces}))
            QFile::remove(m_work.filePath(file));
        // A failed run overrides whatever was counted, since its counts cannot be trusted.
        if (!run.problem.isEmpty())
            counts.problem = run.problem;
        return counts;
    }

private slots:
    // Skips the whole test if not root or if strace cannot trace "true". A failed tmpfs or image
    // mount only marks the rows that need it as skipped.
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: the files belong to another user; the move goes onto a tmpfs mounted here");
        QProcess strace;
        strace.start(QStringLiteral("strace"),
                     {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                      QStringLiteral("true")});
        if (!strace.waitForFinished() || strace.exitStatus() != QProcess::NormalExit
            || strace.exitCode() != 0)
            QSKIP(qPrintable(
                QStringLiteral("strace cannot trace here: %1 %2")
                    .arg(strace.errorString(), QString::fromLocal8Bit(strace.readAllStandardError()))));
        QVERIFY(m_work.isValid() && m_mountPoint.isValid());
        const QByteArray mountPoint = QFile::encodeName(m_mountPoint.path());
        m_mounted = ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64m,mode=0755") == 0;
        if (!m_mounted)
            m_mountProblem = QStringLiteral("cannot mount a tmpfs for the move's target: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)));
        mountImage();
    }

    void cleanupTestCase()
    {
        // MNT_DETACH detaches the tmpfs even if something still holds it open.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
        m_image.reset();
    }

    // One row per occurrence of each file call within an operation and per
    // way of failing it, after one row that fails nothing.
    void filesStayWholeWhicheverCallFails_data()
    {
        // Occurrence 0 is the run that fails nothing. Occurrence -1 marks a counting failure whose
        // text travels in the injection column, so the test fails with it.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("occurrence");
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("injection");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("skip");
        for (const QString &name : names()) {
            if (make(name)->needsOtherFileSystem() && !m_mounted) {
                QTest::addRow("%s", qPrintable(name))
                    << name << QString() << 0 << 0 << QString() << QString() << m_mountProblem;
                continue;
            }
            if (make(name)->needsImage() && !m_image->mounted()) {
                QTest::addRow("%s", qPrintable(name))
                    << name << QString() << 0 << 0 << QString() << QString() << m_imageProblem;
                continue;
            }
            QTest::addRow("%s, nothing failed", qPrintable(name))
                << name << QString() << 0 << 0 << QString() << QString() << QString();
            const CallCounts counts = count(name);
            if (!counts.problem.isEmpty()) {
                QTest::addRow("%s, counting its calls", qPrintable(name))
                    << name << QString() << -1 << 0 << counts.problem << QString() << QString();
                continue;
            }
            const std::unique_ptr<Operation> operation = make(name);
            // QMap iterates calls in key order, so the row order and row names are the same from
            // one run to the next.
            for (auto it = counts.within.begin(); it != counts.within.end(); ++it) {
                if (!operation->sweeps(it.key()))
                    continue;
                for (int occurrence = 1; occurrence <= it.value(); ++occurrence) {
                    for (const QString &injection : injectionsFor(it.key()))
                        QTest::addRow("%s, %s %d of %d, %s", qPrintable(name), qPrintable(it.key()),
                                      occurrence, it.value(), qPrintable(injection))
                            << name << it.key() << occurrence << counts.before.value(it.key()) << injection
                            << counts.marker << QString();
                    // linkat occurrences also get rows with the refusals in NamingRefusals.
                    if (it.key() == QLatin1String("linkat"))
                        addNamingRefusals(name, occurrence, it.value(), counts);
                }
            }
        }
    }

    void filesStayWholeWhicheverCallFails()
    {
        QFETCH(QString, operation);
        QFETCH(QString, call);
        QFETCH(int, occurrence);
        QFETCH(int, before);
        QFETCH(QString, injection);
        QFETCH(QString, marker);
        QFETCH(QString, skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        // Fails rows that carry a counting problem.
        QVERIFY2(occurrence >= 0, qPrintable(operation + QStringLiteral(": ") + injection));
        Prepared p = prepare(operation);
        QVERIFY2(!p.arguments.isEmpty(), qPrintable(operation + QStringLiteral(": ") + p.problem));
        // Occurrences of this call before the operation are added in; for example, 3 openat before
        // the begin marker and occurrence 2 give when=5.
        const int when = before + occurrence;
        const QString where = occurrence == 0
            ? operation + QStringLiteral(" with nothing failed")
            : QStringLiteral("%1, %2 call %3 of the operation (when=%4), %5")
                  .arg(operation, call)
                  .arg(occurrence)
                  .arg(when)
                  .arg(injection);
        const QString trace = p.dir->path() + QStringLiteral(".trace");
        QStringList tracing{QStringLiteral("-f"), QStringLiteral("-o"), trace};
        // Only the failed call and the marker call are traced, so the trace still shows the
        // markers and the injected line; the baseline run traces everything.
        if (occurrence > 0)
            tracing << QStringLiteral("-e") << QStringLiteral("trace=%1,%2").arg(call, marker)
                    << QStringLiteral("-e")
                    << QStringLiteral("inject=%1:%2:when=%3").arg(call, injection).arg(when);
        const Run run = runUnder(tracing, p.arguments, injection == QLatin1String("signal=KILL"));
        // These are read before the trace is removed; the injection must fall between the markers,
        // or the counts do not describe this run.
        const QString landing = occurrence > 0 ? landedWithin(trace) : QString();
        const QByteArray injected = occurrence > 0 ? injectedLine(trace) : QByteArray();
        // The baseline run of an operation that replaces by rename also has the flush order in its
        // trace checked.
        const QString order = occurrence == 0 && p.operation->replacesByRename()
            ? flushOrderProblem(linesWithin(trace)) : QString();
        // Removed before any QVERIFY2 can return early, so failing rows leave no trace behind.
        QFile::remove(trace);
        QVERIFY2(run.problem.isEmpty(), qPrintable(where + QStringLiteral(": ") + run.problem));
        QVERIFY2(landing.isEmpty(), qPrintable(where + QStringLiteral(": ") + landing));

        QStringList problems = p.operation->check(run.ending);
        // The baseline must succeed as well as leave the files in an allowed state.
        if (occurrence == 0 && run.ending != Ending::Succeeded)
            problems << QStringLiteral("failed with nothing failing");
        // A flush that fails leaves the data's place on disk unknown.
        if (Flushes.contains(call) && injection.startsWith(QLatin1String("error="))
            && run.ending == Ending::Succeeded)
            problems << QStringLiteral("the failing flush was not reported");
        if (!order.isEmpty())
            problems << order;
        // When an injected linkat that named the file with AT_EMPTY_PATH was refused, the
        // operation must still succeed by naming the file another way.
        if (NamingRefusals.contains(injection) && injected.contains("AT_EMPTY_PATH")
            && run.ending != Ending::Succeeded)
            problems << QStringLiteral("naming the file by its descriptor was refused, and it was not named another way");
        problems << p.operation->checkSaid(run.ending, run.said);
        // A killed rename-replacing operation must leave files that a plain second run can finish
        // from.
        if (run.ending == Ending::Killed && p.operation->replacesByRename())
            problems << afterAKillTheNextRunCleansUp(p);
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QStringLiteral("%1, %2: %3%4")
                                .arg(where, endingText(run.ending), problems.join(QStringLiteral("; ")),
                                     run.said.isEmpty() ? QString()
                                                        : QStringLiteral(" [it said: %1]").arg(run.said))));
    }
};

// Adds rows with the same columns as the data function's rows, one for each refusal, all aimed at
// the same linkat occurrence.
void SystemCallFaultTest::addNamingRefusals(const QString &name, int occurrence, int of, const CallCounts &counts)
{
    for (const QString &injection : NamingRefusals)
        QTest::addRow("%s, linkat %d of %d, %s", qPrintable(name), occurrence, of, qPrintable(injection))
            << name << QStringLiteral("linkat") << occurrence << counts.before.value(QStringLiteral("linkat"))
            << injection << counts.marker << QString();
}

// Runs the driver again without strace on the same arguments and files. It must exit 0 within 30
// s, and the files must then pass the check for a successful run.
QStringList SystemCallFaultTest::afterAKillTheNextRunCleansUp(const Prepared &p)
{
    QProcess again;
    again.start(Driver, p.arguments);
    if (!again.waitForFinished(30000) || again.exitStatus() != QProcess::NormalExit || again.exitCode() != 0)
        return {QStringLiteral("run again after the kill, it failed: %1")
                    .arg(QString::fromLocal8Bit(again.readAllStandardOutput()).trimmed())};
    QStringList problems;
    for (const QString &problem : p.operation->check(Ending::Succeeded))
        problems << QStringLiteral("run again after the kill: ") + problem;
    return problems;
}

// Runs the test without a GUI application.
QTEST_GUILESS_MAIN(SystemCallFaultTest)
#include "SystemCallFaultTest.moc"
