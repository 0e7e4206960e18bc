// Runs dunmarrow-search over a small tree under strace, failing in turn each
// file call that touches one entry of the tree, and checks that what it
// prints is true and that everything it missed is named.
//
// The tree lies on an ext4 file system made without "filetype", whose
// listings leave every entry's type open, so that the search has to ask for
// each entry's type as well as for each file's size. The search reads ahead
// on helper threads, so an injection is aimed at one entry by path (strace
// -P: the entry's full path catches the calls through its descriptor, its
// bare name those relative to its folder), not by counting the calls of the
// whole process.
//
// One fault is left out: a listing call that returns 0 at once looks exactly
// like an empty folder, and no program can tell that anything was missed.

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// The tree below the walked folder: name, size, or -1 for a folder, -2 for a link.
struct Entry
{
    const char *path;
    qint64 size;
};
constexpr qint64 Folder = -1;
constexpr qint64 Link = -2;
// Every name is unique in the tree, so that strace can aim at it by its bare name.
constexpr Entry Tree[] = {
    {"fault-small", 100},
    {"fault-at-bound", 4096}, // exactly at the bound: a wrong size drops it or lets its neighbour in
    {"fault-over", 4097},
    {"fault-link", Link},
    {"fault-sub", Folder},
    {"fault-sub/fault-inner", 10},
    {"fault-sub/fault-deep", Folder},
    {"fault-sub/fault-deep/fault-bottom", 0},
};
constexpr qint64 Bound = 4096;
const QStringList Criterion{QStringLiteral("--between"), QStringLiteral("0"), QString::number(Bound)};

struct Run
{
    QString problem; ///< the run itself went wrong: no verdict on the search
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runProgram(const QString &program, const QStringList &arguments, const QString &workingDirectory = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.problem = QStringLiteral("%1 did not end within 60 s").arg(program);
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit)
        run.problem = QStringLiteral("%1 crashed: %2").arg(program, QString::fromLocal8Bit(run.err));
    run.exitCode = process.exitCode();
    return run;
}

/// The most calls of each kind that one thread made, from a trace of strace -f.
QMap<QString, int> callsPerThread(const QByteArray &trace)
{
    QMap<QString, QMap<QByteArray, int>> counts; // call -> thread -> count
    for (const QByteArray &line : trace.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        const qsizetype paren = line.indexOf('(');
        if (space <= 0 || paren <= space || line.contains("<... "))
            continue; // not a call, or the second half of one cut by another thread's
        const QByteArray call = line.mid(space, paren - space).trimmed();
        const auto inName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        if (call.isEmpty() || !std::all_of(call.begin(), call.end(), inName))
            continue; // a signal or an exit
        ++counts[QString::fromLatin1(call)][line.left(space)];
    }
    QMap<QString, int> most;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        for (int count : it.value())
            most[it.key()] = std::max(most.value(it.key()), count);
    return most;
}

} // namespace

class SearchFaultSweepTest final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;
    QByteArray m_mountPoint;
    QByteArray m_device;
    bool m_mounted = false;
    QString m_skip;
    QByteArray m_root; ///< the walked folder

    /// Mounts the image and makes the tree; why the sweep cannot run, or empty.
    QString prepare();
    QString makeTree();
    /// The strace arguments that aim at one entry ("" for the walked folder itself).
    QStringList aimAt(const QString &entry) const;
    Run search(const QStringList &tracing, const QString &trace) const;
    QStringList judge(const Run &run) const;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everythingMissedIsNamed_data();
    void everythingMissedIsNamed();
};

void SearchFaultSweepTest::initTestCase()
{
    m_skip = prepare();
    if (!m_skip.isEmpty())
        qWarning("skipped: %s", qPrintable(m_skip)); // said once, whatever runs the test
}

QString SearchFaultSweepTest::prepare()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root: it makes and mounts an ext4 image on a loop device");
    for (const char *tool : {"strace", "mkfs.ext4", "losetup"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()
            && QStandardPaths::findExecutable(QLatin1String(tool), {"/sbin", "/usr/sbin"}).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
    if (!m_work.isValid())
        return QStringLiteral("cannot make a temporary folder");
    const QString image = m_work.filePath(QStringLiteral("ext4.img"));
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(8 << 20))
        return QStringLiteral("cannot make the image file");
    file.close();
    const Run made = runProgram(QStringLiteral("mkfs.ext4"),
                                {"-q", "-F", "-O", "^filetype,^has_journal", image});
    if (!made.problem.isEmpty() || made.exitCode != 0)
        return QStringLiteral("mkfs.ext4 failed: %1").arg(QString::fromLocal8Bit(made.err));
    const Run attached = runProgram(QStringLiteral("losetup"), {"--find", "--show", image});
    if (!attached.problem.isEmpty() || attached.exitCode != 0)
        return QStringLiteral("no loop device: %1").arg(QString::fromLocal8Bit(attached.err));
    m_device = attached.out.trimmed();
    m_mountPoint = QFile::encodeName(m_work.filePath(QStringLiteral("mnt")));
    if (::mkdir(m_mountPoint.constData(), 0755) != 0
        || ::mount(m_device.constData(), m_mountPoint.constData(), "ext4", 0, nullptr) != 0)
        return QStringLiteral("cannot mount the image: %1").arg(qt_error_string(errno));
    m_mounted = true;
    const QString problem = makeTree();
    if (!problem.isEmpty())
        return problem;
    const Run traced = runProgram(QStringLiteral("strace"), {"-f", "-o", "/dev/null", "true"});
    if (!traced.problem.isEmpty() || traced.exitCode != 0)
        return QStringLiteral("strace cannot trace here: %1").arg(QString::fromLocal8Bit(traced.err));
    return {};
}

QString SearchFaultSweepTest::makeTree()
{
    m_root = m_mountPoint + "/tree";
    if (::mkdir(m_root.constData(), 0755) != 0)
        return QStringLiteral("cannot make the tree");
    for (const Entry &entry : Tree) {
        const QByteArray path = m_root + '/' + entry.path;
        const bool made = entry.size == Folder ? ::mkdir(path.constData(), 0755) == 0
                        : entry.size == Link   ? ::symlink("fault-small", path.constData()) == 0
                                               : QFile(QFile::decodeName(path)).open(QIODevice::WriteOnly)
                                                     && ::truncate(path.constData(), entry.size) == 0;
        if (!made)
            return QStringLiteral("cannot make %1").arg(QFile::decodeName(path));
    }
    // The point of the image: listings that leave the type open.
    DIR *listing = ::opendir(m_root.constData());
    bool typesOpen = listing != nullptr;
    while (listing && typesOpen) {
        const dirent *entry = ::readdir(listing);
        if (!entry)
            break;
        typesOpen = entry->d_name[0] == '.' || entry->d_type == DT_UNKNOWN; // no name of the tree starts with '.'
    }
    if (listing)
        ::closedir(listing);
    if (!typesOpen)
        return QStringLiteral("this kernel's ext4 gives entry types even without \"filetype\"");
    return {};
}

void SearchFaultSweepTest::cleanupTestCase()
{
    if (m_mounted)
        ::umount2(m_mountPoint.constData(), MNT_DETACH);
    if (!m_device.isEmpty())
        runProgram(QStringLiteral("losetup"), {"--detach", QString::fromLocal8Bit(m_device)});
}

QStringList SearchFaultSweepTest::aimAt(const QString &entry) const
{
    const QString path = QFile::decodeName(m_root) + (entry.isEmpty() ? QString() : QLatin1Char('/') + entry);
    if (entry.isEmpty())
        return {QStringLiteral("-P"), path};
    const QStringList byName{QStringLiteral("-P"), entry.section(QLatin1Char('/'), -1)};
    // Only folders are opened, and a link's full path would aim at its target as well.
    return QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QStringList{QStringLiteral("-P"), path} + byName
                                                                   : byName;
}

Run SearchFaultSweepTest::search(const QStringList &tracing, const QString &trace) const
{
    // strace runs in the work folder, where no name of the tree resolves: a bare name stays bare.
    return runProgram(QStringLiteral("strace"),
                      QStringList{"-f", "-qq", "-o", trace} + tracing
                          + QStringList{"--", qEnvironmentVariable("DUNMARROW_SEARCH")} + Criterion
                          + QStringList{QFile::decodeName(m_root)},
                      m_work.path());
}

void SearchFaultSweepTest::everythingMissedIsNamed_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("when");
    if (!m_skip.isEmpty()) {
        QTest::newRow("skipped") << QString() << QString() << QString();
        return;
    }
    QTest::newRow("nothing failed") << QString() << QString() << QString();
    QStringList entries{QString()};
    for (const Entry &entry : Tree)
        entries << QLatin1String(entry.path);
    const QString trace = m_work.filePath(QStringLiteral("count.trace"));
    for (const QString &entry : entries) {
        const QString shown = entry.isEmpty() ? QStringLiteral("the walked folder") : entry;
        const Run counted = search(aimAt(entry), trace);
        QFile file(trace);
        if (!counted.problem.isEmpty() || counted.exitCode != 0 || !file.open(QIODevice::ReadOnly)) {
            const QString problem = counted.problem.isEmpty() ? QString::fromLocal8Bit(counted.err) : counted.problem;
            QTest::addRow("%s, counting its calls", qPrintable(shown)) << entry << QString() << problem;
            continue;
        }
        const QMap<QString, int> calls = callsPerThread(file.readAll());
        const bool isFile = !entry.isEmpty() && std::any_of(std::begin(Tree), std::end(Tree), [&](const Entry &e) {
            return entry == QLatin1String(e.path) && e.size >= 0;
        });
        for (auto it = calls.begin(); it != calls.end(); ++it) {
            // Each call of a thread in turn (a passing fault, which a second
            // try may get past), then all of them. strace counts per thread:
            // only a folder's listing and a file's queries are made by one
            // thread every time; a folder's other calls also match those made
            // relative to it, on whichever thread reads its sub-folders.
            const bool oneThread = isFile || it.key() == QLatin1String("getdents64");
            for (int occurrence = 1; occurrence <= (oneThread ? it.value() : 1); ++occurrence)
                QTest::addRow("%s, %s %d", qPrintable(shown), qPrintable(it.key()), occurrence)
                    << entry << it.key() << QString::number(occurrence);
            QTest::addRow("%s, every %s", qPrintable(shown), qPrintable(it.key())) << entry << it.key()
                                                                                   << QStringLiteral("1+");
        }
    }
    QFile::remove(trace);
}

void SearchFaultSweepTest::everythingMissedIsNamed()
{
    QFETCH(QString, entry);
    QFETCH(QString, call);
    QFETCH(QString, when);
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QVERIFY2(!call.isEmpty() || when.isEmpty(), qPrintable(QStringLiteral("counting the calls: ") + when));
    const QString trace = m_work.filePath(QStringLiteral("fault.trace"));
    QStringList tracing;
    if (!call.isEmpty())
        tracing = aimAt(entry)
                + QStringList{"-e", QStringLiteral("trace=%1").arg(call), "-e",
                              QStringLiteral("inject=%1:error=EIO:when=%2").arg(call, when)};
    const Run run = search(tracing, trace);
    QFile file(trace);
    const bool landed = call.isEmpty() || (file.open(QIODevice::ReadOnly) && file.readAll().contains("(INJECTED)"));
    QFile::remove(trace);
    QVERIFY2(run.problem.isEmpty(), qPrintable(run.problem));
    QVERIFY2(landed, "the injection never happened");
    const QStringList problems = judge(run);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; ")) + QStringLiteral(" [it said: ")
                                            + QString::fromLocal8Bit(run.err) + QLatin1Char(']')));
    if (call.isEmpty())
        QVERIFY2(run.exitCode == 0 && run.err.isEmpty(), run.err.constData());
}

QStringList SearchFaultSweepTest::judge(const Run &run) const
{
    QStringList problems;
    if (run.exitCode != 0 && run.exitCode != 1)
        problems << QStringLiteral("exit status %1").arg(run.exitCode);
    if (!run.err.isEmpty() && run.exitCode == 0)
        problems << QStringLiteral("something was reported, yet the exit status is 0");
    QSet<QByteArray> listed;
    for (const QByteArray &row : run.out.split('\n')) {
        if (row.isEmpty())
            continue;
        const QList<QByteArray> fields = row.split('\t');
        struct stat status {};
        if (fields.size() != 2 || ::lstat(fields.at(0).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            problems << QStringLiteral("listed what is no file: %1").arg(QString::fromLocal8Bit(row));
        else if (fields.at(1) != QByteArray::number(qint64(status.st_size)) + " Bytes" || status.st_size > Bound)
            problems << QStringLiteral("listed with a wrong size: %1").arg(QString::fromLocal8Bit(row));
        if (listed.contains(fields.at(0)))
            problems << QStringLiteral("listed twice: %1").arg(QString::fromLocal8Bit(fields.at(0)));
        listed.insert(fields.at(0));
    }
    QList<QByteArray> missing;
    for (const Entry &entry : Tree) {
        const QByteArray path = m_root + '/' + entry.path;
        if (entry.size < 0 || entry.size > Bound || listed.contains(path))
            continue;
        missing << path;
        // Missed: it, or a folder above it, must be named in quotes on standard error.
        bool named = false;
        for (QByteArray at = path; !named && at.size() >= m_root.size(); at.truncate(at.lastIndexOf('/')))
            named = run.err.contains('"' + at + '"');
        if (!named || run.exitCode == 0)
            problems << QStringLiteral("%1 is missing, %2").arg(QLatin1String(entry.path),
                                                            named ? QStringLiteral("yet the exit status is 0")
                                                                  : QStringLiteral("and nothing names it"));
    }
    // Every folder of the tree holds a file within the bound: a folder named
    // with nothing missing below it, or a file named though listed, is a false alarm.
    const QByteArray skipped = "dunmarrow-search: skipped \"";
    for (const QByteArray &line : run.err.split('\n')) {
        if (!line.startsWith(skipped))
            continue;
        const QByteArray named = line.mid(skipped.size(), line.indexOf("\": ") - skipped.size());
        const bool below = std::any_of(missing.begin(), missing.end(), [&](const QByteArray &path) {
            return path == named || path.startsWith(named + '/');
        });
        if (listed.contains(named) || (QFileInfo(QFile::decodeName(named)).isDir() && !below))
            problems << QStringLiteral("named, though nothing was missed there: %1").arg(QString::fromLocal8Bit(line));
    }
    return problems;
}

QTEST_GUILESS_MAIN(SearchFaultSweepTest)
#include "SearchFaultSweepTest.moc"
