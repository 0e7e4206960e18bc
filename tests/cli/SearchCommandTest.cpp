/*
 * Runs the search command as a separate process, from the path in DUNMARROW_SEARCH, and checks its
 * exit code, standard output and standard error. Each test gets a fresh temporary folder from init
 * and fills it with files of set sizes through file. It then calls runSearch with arguments and a
 * locale. Rows are name, tab and size text, ended by a newline or NUL, and sortedRecords turns
 * them into a sorted list so walk order does not matter. Mounts and a setpriv prefix cover mounted
 * file systems and an unprivileged user, and the mount test skips when mounting is refused.
 */
#include <QDir>
#include <QFile>
#include "UnprivilegedProgram.h"
#include "base/Version.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Result of one run; exitCode stays -1 when the process did not end normally, so a crash never
// passes for an exit code.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// LC_ALL fixes the locale the command parses and prints numbers in, and the rest of the
// environment is inherited. With a prefix, the prefix program is started with its own arguments,
// then the path from UnprivilegedProgram built on the command, then the search arguments. Waits
// are capped at 60 seconds.
Run runSearch(const QStringList &arguments, const QString &locale = "C", const QStringList &prefix = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", locale);
    process.setProcessEnvironment(environment);
    const QString program = qEnvironmentVariable("DUNMARROW_SEARCH");
    if (prefix.isEmpty()) {
        process.start(program, arguments);
    } else {
        const UnprivilegedProgram reachable(program);
        process.start(prefix.first(), prefix.mid(1) + QStringList{reachable.path()} + arguments);
        process.waitForFinished(60000);
    }
    process.waitForFinished(60000);
    // The two streams are kept apart so a test can require one of them to be empty.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

/// Mounts file systems for a test and takes them away again, the last first.
class Mounts final
{
public:
    // Detaching in reverse order takes inner mounts off before the ones they sit on; MNT_DETACH
    // lets this go ahead even while the point is still in use.
    ~Mounts()
    {
        for (qsizetype i = m_points.size(); i-- > 0;)
            ::umount2(m_points.at(i).constData(), MNT_DETACH);
    }
    /// The reason it failed (not root, no permission in this sandbox), or empty.
    QString mount(const char *type, const QByteArray &point)
    {
        // The folder is made first, so the point must not exist yet; the type doubles as the
        // source name. A failed call records nothing, so the destructor only touches points that
        // were mounted.
        if (::mkdir(point.constData(), 0755) != 0 || ::mount(type, point.constData(), type, 0, nullptr) != 0)
            return QStringLiteral("cannot mount %1 at %2: %3").arg(type, QFile::decodeName(point), qt_error_string(errno));
        m_points.append(point);
        return {};
    }

private:
    QList<QByteArray> m_points;
};

// Drops the empty piece after the final terminator, so "a\nb\n" gives two records, not three, and
// empty output gives none.
QList<QByteArray> sortedRecords(const QByteArray &out, char end = '\n')
{
    QList<QByteArray> records = out.split(end);
    if (!records.isEmpty() && records.last().isEmpty())
        records.removeLast();
    std::sort(records.begin(), records.end());
    return records;
}

} // namespace

class SearchCommandTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void unusableArgumentsGiveUsage_data();
    void unusableArgumentsGiveUsage();
    void helpAndVersionGoToStandardOutput_data();
    void helpAndVersionGoToStandardOutput();
    void printsRowsInTheCriterionUnit_data();
    void printsRowsInTheCriterionUnit();
    void mountsAreEnteredAsAsked_data();
    void mountsAreEnteredAsAsked();
    void nullEndsRecordsAndKeepsOddBytes();
    void failedFolderDoesNotStopTheOthers();
    void badBoundIsRefusedBeforeAnyWalk();
    void unreadableFoldersAreSkippedForUnprivilegedUser();

private:
    // Creates name below the test folder with the given size and returns its full path.
    QString file(const QString &name, qint64 size);
    // Replaced in init before each test; the old folder goes away with the old pointer.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void SearchCommandTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // QTemporaryDir makes its folder 0700; widening it lets the unprivileged user in the last test
    // enter it.
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
}

QString SearchCommandTest::file(const QString &name, qint64 size)
{
    const QString path = m_dir->path() + '/' + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // resize sets the size without writing data; any failure aborts the whole run.
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
        qFatal("cannot make %s", qPrintable(path));
    return path;
}

void SearchCommandTest::unusableArgumentsGiveUsage_data()
{
    // Each row must end with exit code 2, its reason and the usage line on standard error, and
    // nothing on standard output.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("nothing") << QStringList{} << QByteArray("criterion is needed");
    QTest::newRow("no folder") << QStringList{"--equal-to", "1"} << QByteArray("folder is needed");
    QTest::newRow("no criterion") << QStringList{"/tmp"} << QByteArray("criterion is needed");
    QTest::newRow("no such unit") << QStringList{"--equal-to", "1", "--unit", "kib", "/tmp"} << QByteArray("--unit");
    QTest::newRow("two criteria") << QStringList{"--equal-to", "1", "--less-than", "2", "/tmp"} << QByteArray("only one");
    QTest::newRow("between needs two bounds") << QStringList{"--between", "1"} << QByteArray("two bounds");
    QTest::newRow("unknown option") << QStringList{"--equal-to", "1", "--follow", "/tmp"} << QByteArray("--follow");
    QTest::newRow("unknown short option") << QStringList{"--equal-to", "1", "-L", "/tmp"} << QByteArray("-L");
    QTest::newRow("upper bound not a number") << QStringList{"--between", "1", "2x", "/tmp"}
                                              << QByteArray("\"2x\" is not a number");
    // Bounds that overflow a double are refused as out of range, while "inf" is refused as not a
    // number.
    QTest::newRow("bound too large") << QStringList{"--less-than", "1e999", "/tmp"} << QByteArray("\"1e999\" is out of range");
    QTest::newRow("bound too far below") << QStringList{"--greater-than", "-1e999", "/tmp"} << QByteArray("out of range");
    QTest::newRow("infinity") << QStringList{"--less-than", "inf", "/tmp"} << QByteArray("\"inf\" is not a number");
}

void SearchCommandTest::unusableArgumentsGiveUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, reason);
    const Run run = runSearch(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(reason), run.err.constData());
    QVERIFY(run.err.contains("usage: dunmarrow-search"));
    QVERIFY(run.out.isEmpty());
}

void SearchCommandTest::helpAndVersionGoToStandardOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("help") << QStringList{"--help"} << QByteArray("usage: dunmarrow-search");
    QTest::newRow("short help") << QStringList{"-h"} << QByteArray("usage: dunmarrow-search");
    // Help wins even though the bound "x" is not a number: exit code 0 and an empty standard
    // error.
    QTest::newRow("help among others") << QStringList{"--equal-to", "x", "--help"} << QByteArray("usage: ");
    // The version line is the program name, a space, the version and a newline.
    QTest::newRow("version") << QStringList{"--version"}
                             << QByteArray("dunmarrow-search ") + dunmarrowVersion + '\n';
}

void SearchCommandTest::helpAndVersionGoToStandardOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, start);
    const Run run = runSearch(arguments);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith(start), run.out.constData());
    QVERIFY(run.err.isEmpty());
}

void SearchCommandTest::printsRowsInTheCriterionUnit_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("criterion");
    QTest::addColumn<QStringList>("expected");   // name TAB size text
    QTest::addColumn<QByteArray>("said");         // on standard error
    // With KB as 1024 bytes, 4609, 4813 and 5631 bytes are expected to equal 5, while 4608
    // (exactly 4.5 KB) and 5632 (exactly 5.5 KB) are not.
    QTest::newRow("= 5 KB") << "C" << QStringList{"--equal-to", "5", "--unit", "KB"}
                            << QStringList{"k4609\t5 KB", "k4813\t5 KB", "k5631\t5 KB"} << QByteArray();
    // 0 bytes prints with no digits before the unit and 512 bytes (0.5 KB) prints as 1 KB, yet
    // both are below 1.
    QTest::newRow("< 1 KB") << "C" << QStringList{"--less-than", "1", "--unit", "KB"}
                            << QStringList{"empty\t KB", "half\t1 KB"} << QByteArray();
    // Whole megabytes print with a trailing point; 2097153 bytes is just over 2 MB and is left
    // out.
    QTest::newRow("between MB") << "C" << QStringList{"--between", "1", "2", "--unit", "MB"}
                                << QStringList{"m1\t1. MB", "m1half\t1.5 MB", "m2\t2. MB"} << QByteArray();
    // German input takes the decimal comma in 1,2, and output groups thousands with a point:
    // 5369495552 / 1048576 = 5120.75, printed as 5.120,75.
    QTest::newRow("German") << "de_DE.UTF-8" << QStringList{"--greater-than", "1,2", "--unit", "MB"}
                            << QStringList{"g5\t5.120,75 MB", "m1half\t1,5 MB", "m2\t2, MB", "m2plus\t2, MB"}
                            << QByteArray();
    // Without a unit, sizes are compared and printed in bytes; 3221225471 is one below 3 *
    // 1073741824, and only the 5369495552-byte file is above it.
    QTest::newRow("bytes default") << "C" << QStringList{"--greater-than", "3221225471"}
                                   << QStringList{"g5\t5369495552 Bytes"} << QByteArray();
    QTest::newRow("unit in any case") << "C" << QStringList{"--equal-to", "5", "--unit", "kB"}
                                      << QStringList{"k4609\t5 KB", "k4813\t5 KB", "k5631\t5 KB"} << QByteArray();
    // Reversed bounds are no error: exit code 0, no rows and a note on standard error. The next
    // row shows reversed bounds can still match; 4813 bytes is 4.70 KB, not above 4.9, yet it
    // prints as 5, not below 5.
    QTest::newRow("between reversed") << "C" << QStringList{"--between", "2", "1", "--unit", "mb"} << QStringList{}
                                      << QByteArray("lower bound 2 is above the upper bound 1: no file can match");
    // The lower bound meets the rounded size, the upper one the exact quotient.
    QTest::newRow("between reversed, still some") << "C" << QStringList{"--between", "5", "4.9", "--unit", "KB"}
                                                 << QStringList{"k4609\t5 KB", "k4813\t5 KB"} << QByteArray();
}

void SearchCommandTest::printsRowsInTheCriterionUnit()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, criterion);
    QFETCH(QStringList, expected);
    QFETCH(QByteArray, said);
    // Sizes sit on both sides of the boundaries the rows test, such as 4608/4609 and 5631/5632
    // around 4.5 and 5.5 KB, or 2097152/2097153 around 2 MB.
    const struct { const char *name; qint64 size; } files[] = {
        {"empty", 0}, {"half", 512}, {"k4608", 4608}, {"k4609", 4609}, {"k4813", 4813}, {"k5631", 5631}, {"k5632", 5632},
        {"m1", 1048576}, {"m1half", 1572864}, {"m2", 2097152}, {"m2plus", 2097153}, {"g5", 5369495552LL},
    };
    for (const auto &f : files)
        file(QString("sub/") + f.name, f.size);
    // The folder is passed with a trailing slash, yet the expected rows have a single slash before
    // sub.
    const Run run = runSearch(criterion + QStringList{m_dir->path() + "/"}, locale);
    QCOMPARE(run.exitCode, 0);
    QList<QByteArray> wanted;
    for (const QString &line : expected)
        wanted.append(QFile::encodeName(m_dir->path() + "/sub/" + line));
    std::sort(wanted.begin(), wanted.end());
    QCOMPARE(sortedRecords(run.out), wanted);
    // An empty said requires a silent standard error; otherwise standard error must contain that
    // text.
    QVERIFY2(said.isEmpty() ? run.err.isEmpty() : run.err.contains(said), run.err.constData());
}

void SearchCommandTest::mountsAreEnteredAsAsked_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("folder");       // below the test's folder
    QTest::addColumn<QStringList>("found");    // below the test's folder, one row each
    QTest::addColumn<QString>("notBelow");     // no row below this folder
    // Each found path must appear as a row, and no row may start with notBelow. Without options
    // the walk enters the second tmpfs but not the proc mount; -x and --one-file-system keep to
    // the file system of t, and a folder inside proc can be named and walked directly.
    QTest::newRow("kernel file system below") << QStringList{} << "" << QStringList{"t/own", "t/other/inner"} << "t/proc/";
    QTest::newRow("one file system") << QStringList{"-x"} << "t" << QStringList{"t/own"} << "t/other/";
    QTest::newRow("long name") << QStringList{"--one-file-system"} << "t" << QStringList{"t/own"} << "t/other/";
    QTest::newRow("kernel file system named") << QStringList{} << "t/proc/sys/kernel"
                                              << QStringList{"t/proc/sys/kernel/ostype"} << "t/other/";
}

void SearchCommandTest::mountsAreEnteredAsAsked()
{
    QFETCH(QStringList, options);
    QFETCH(QString, folder);
    QFETCH(QStringList, found);
    QFETCH(QString, notBelow);
    const QByteArray root = QFile::encodeName(m_dir->path());
    Mounts mounts;
    // Mounts go tmpfs at t, proc inside it, then a second tmpfs; a refused mount skips the test,
    // and the Mounts destructor still removes those already made.
    for (const auto &[type, point] : {std::pair{"tmpfs", "/t"}, {"proc", "/t/proc"}, {"tmpfs", "/t/other"}}) {
        const QString failed = mounts.mount(type, root + point);
        if (!failed.isEmpty())
            QSKIP(qPrintable(failed));
    }
    // Files are made after mounting so they land on the mounted file systems.
    file("t/own", 3);
    file("t/other/inner", 4);
    // A lower bound of -1 matches every file, zero-sized ones included.
    const Run run = runSearch(options + QStringList{"--greater-than", "-1", m_dir->path() + '/' + folder});
    QVERIFY2(run.err.isEmpty(), run.err.constData());   // nothing passed over is reported
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> rows = sortedRecords(run.out);
    for (const QString &name : found)
        QVERIFY2(run.out.contains(root + '/' + QFile::encodeName(name) + '\t'), qPrintable(name));
    for (const QByteArray &row : rows)
        QVERIFY2(!row.startsWith(root + '/' + QFile::encodeName(notBelow)), row.constData());
}

void SearchCommandTest::nullEndsRecordsAndKeepsOddBytes()
{
    // The name holds a newline and a byte that is not valid UTF-8, so only NUL can end its record
    // and the bytes must come out unchanged.
    const QByteArray odd = QFile::encodeName(m_dir->path()) + "/line\nbreak\xff";
    QVERIFY(::close(::open(odd.constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    const Run run = runSearch({"--null", "--equal-to", "0", m_dir->path()});
    QCOMPARE(run.exitCode, 0);
    ::unlink(odd.constData());   // QDir cannot remove a name that is not valid UTF-8
    // Exactly one record: the raw name, the size text for zero bytes and a NUL in place of a
    // newline; unlinking before this compare keeps a failing compare from leaving the file behind.
    QCOMPARE(run.out, odd + "\t0 Bytes" + '\0');
}

void SearchCommandTest::failedFolderDoesNotStopTheOthers()
{
    const QString kept = file("kept", 7);
    // The missing folder comes first; its error goes to standard error, the next folder is still
    // walked, and exit code 1 marks the failure.
    const Run run = runSearch({"--equal-to", "7", m_dir->path() + "/missing", m_dir->path()});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QFile::encodeName(kept) + "\t7 Bytes\n");
    QVERIFY(run.err.contains("/missing\": No such file or directory"));
}

void SearchCommandTest::badBoundIsRefusedBeforeAnyWalk()
{
    file("a/x", 1);
    file("b/z", 3);
    // Two folders, yet the message appears once: the bound is refused before either folder is
    // walked, with exit code 2 and no rows.
    const Run run = runSearch({"--greater-than", "lots", m_dir->path() + "/a", m_dir->path() + "/b"});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err.count("\"lots\" is not a number"), 1);
    QVERIFY(run.err.contains("usage: dunmarrow-search"));
    QVERIFY(run.out.isEmpty());
}

void SearchCommandTest::unreadableFoldersAreSkippedForUnprivilegedUser()
{
    const QString seen = file("open/seen", 5);
    file("private/hidden", 5);
    file("nosearch/unsized", 5);
    file("zlater/after", 5);
    const QByteArray root = QFile::encodeName(m_dir->path());
    // The folders belong to the user running the test, so the ids given to setpriv cannot open
    // private and, without the search bit for others, cannot read sizes inside nosearch.
    QVERIFY(::chmod(root + "/private", 0700) == 0);
    QVERIFY(::chmod(root + "/nosearch", 0744) == 0);   // listable, but sizes cannot be read
    // setpriv switches to the given user and group ids and clears supplementary groups before
    // starting the command.
    const Run run = runSearch({"--equal-to", "5", m_dir->path()}, "C",
                              {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    // Exit code 1 reports the errors while seen and zlater/after are still listed, so the walk
    // goes on past both errors.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(sortedRecords(run.out), (QList<QByteArray>{QFile::encodeName(seen) + "\t5 Bytes",
                                                        root + "/zlater/after\t5 Bytes"}));
    QVERIFY2(run.err.contains(root + "/private\": cannot open it: Permission denied"), run.err.constData());
    // The folder was listed in full: the file missed is named, not its folder.
    QVERIFY2(run.err.contains(root + "/nosearch/unsized\": cannot read its size: Permission denied"),
             run.err.constData());
}

QTEST_GUILESS_MAIN(SearchCommandTest)
#include "SearchCommandTest.moc"
