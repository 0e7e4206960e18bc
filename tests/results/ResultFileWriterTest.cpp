/*
 * Tests ResultFileWriter, which opens a file with open() and then, through writeAll(yield), writes
 * each row's exact path bytes followed by CRLF. init() gives each test a fresh temporary folder.
 * Cases that need a failing file system run this same executable again as a helper: main() sees
 * --save and calls saveHelper, which may set a file-size limit. runHelper starts the helper, as an
 * ordinary user through setpriv when the tests run as root, and returns its exit code and output.
 * The checks cover content, yield counts, open and write failure texts, and that a failure leaves
 * the earlier file as it was.
 */
#include "results/ReportListModel.h"
#include "results/ResultFileWriter.h"
#include "shell/Failure.h"

#include <QDir>
#include <QFile>
#include "UnprivilegedProgram.h"

#include <QProcess>
#include <optional>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // An unreadable file gives a marker text, so any comparison against it fails visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // write returns the number of bytes written, so a short write fails the test.
    QCOMPARE(file.write(content), content.size());
}

QByteArray rowPath(int i)
{
    return "/srv/archive/2024/project-" + QByteArray::number(i) + "/data.bin";
}

// Helper process: saves rowCount rows to path, optionally under a file-size limit.
// Exit code 0 when saved, 2 when open failed, 3 when writing failed.
int saveHelper(const QString &path, int rowCount, long sizeLimit)
{
    if (sizeLimit > 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // process, so the writer can report a Failure.
        std::signal(SIGXFSZ, SIG_IGN);
        // The soft and hard limits are both sizeLimit bytes.
        const rlimit limit{rlim_t(sizeLimit), rlim_t(sizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ReportListModel list({"Results", "Size"}, true);
    for (int i = 0; i < rowCount; ++i)
        list.appendRow(rowPath(i), 1, SizeUnit::Bytes);
    ResultFileWriter writer(list, path);
    try {
        writer.open();
    } catch (const Failure &failure) {
        // The description goes to stdout, where the parent reads it.
        std::fputs(qPrintable(failure.description()), stdout);
        return 2;
    }
    try {
        writer.writeAll([] {});
    } catch (const Failure &failure) {
        std::fputs(qPrintable(failure.description()), stdout);
        return 3;
    }
    return 0;
}

struct HelperResult
{
    int exitCode;
    QString output;
};

HelperResult runHelper(const QString &path, int rowCount, long sizeLimit, bool unprivileged)
{
    // These are the arguments main() expects for the helper: --save, path, row count and limit.
    QStringList arguments{"--save", path, QString::number(rowCount), QString::number(sizeLimit)};
    QString program = QCoreApplication::applicationFilePath();
    std::optional<UnprivilegedProgram> self;
    // As root every file is writable; permission cases need an ordinary user.
    if (unprivileged && geteuid() == 0) {
        // setpriv runs self's path as user and group 65534 with no supplementary groups.
        self.emplace(program);
        arguments.prepend(self->path());
        arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + arguments;
        program = "setpriv";
    }
    QProcess helper;
    helper.start(program, arguments);
    // After 60 seconds the result is exit code -1 with a message, which fails any exit-code check.
    if (!helper.waitForFinished(60000))
        return {-1, "helper did not finish"};
    return {helper.exitCode(), QString::fromLocal8Bit(helper.readAllStandardOutput())};
}
}

class ResultFileWriterTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesExactPathBytesWithCrLf();
    void emptyListGivesZeroBytes();
    void yieldsOncePerRow();
    void rowsChangedDuringYieldsNeverGiveAWrongRow_data();
    void rowsChangedDuringYieldsNeverGiveAWrongRow();
    void missingFolderFailsToOpenAndWritesNothing();
    void unwritableTargetsFailToOpen_data();
    void unwritableTargetsFailToOpen();
    void failedWriteKeepsTheEarlierFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void ResultFileWriterTest::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, and with it that test's folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The owner gets read, write and execute, and group and others get read and execute, so a
    // helper run as another user can reach files here.
    QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755));
}

void ResultFileWriterTest::writesExactPathBytesWithCrLf()
{
    ReportListModel list({"Results", "Size"}, true);
    list.appendRow("/a/one.txt", 1024, SizeUnit::KB);
    list.appendRow("/b c/two.log", 3 * 1024 * 1024, SizeUnit::MB);
    list.appendRow("/caf\xe9 \xff.bin", 5, SizeUnit::Bytes);
    // Only row 1 is ticked, yet all three rows are written.
    list.setChecked(1, true);
    const QString path = m_dir->filePath("results");
    // The longer earlier content must be replaced as a whole, not overwritten in part.
    writeFile(path, "an earlier, longer content that must disappear entirely\n");
    ResultFileWriter writer(list, path);
    writer.open();
    QVERIFY(writer.writeAll([] {}));
    const QByteArray expected("/a/one.txt\r\n/b c/two.log\r\n/caf\xe9 \xff.bin\r\n");
    QCOMPARE(contentOf(path), expected);
    // The first two lines take 12 + 14 bytes and the third 13, with each escaped byte counted as
    // one.
    QCOMPARE(expected.size(), 26 + 13);
    // The writer is closed once writeAll returns.
    QVERIFY(!writer.isOpen());
}

void ResultFileWriterTest::emptyListGivesZeroBytes()
{
    ReportListModel list({"Results", "Size"}, true);
    const QString path = m_dir->filePath("empty.txt");
    writeFile(path, "old");
    ResultFileWriter writer(list, path);
    writer.open();
    int yields = 0;
    QVERIFY(writer.writeAll([&] { ++yields; }));
    // An empty list truncates the file to zero bytes without yielding.
    QCOMPARE(QFileInfo(path).size(), 0);
    QCOMPARE(yields, 0);
}

void ResultFileWriterTest::yieldsOncePerRow()
{
    ReportListModel list({"Results", "Size"}, true);
    for (int i = 0; i < 5000; ++i)
        list.appendRow(rowPath(i), 1, SizeUnit::Bytes);
    ResultFileWriter writer(list, m_dir->filePath("many.txt"));
    writer.open();
    int yields = 0;
    QVERIFY(writer.writeAll([&] { ++yields; }));
    QCOMPARE(yields, 5000);
    // Each line is its path bytes plus 2 for CRLF.
    QCOMPARE(QFileInfo(m_dir->filePath("many.txt")).size(), 5000 * 2 + [] {
        qint64 bytes = 0;
        for (int i = 0; i < 5000; ++i)
            bytes += rowPath(i).size();
        return bytes;
    }());
}

void ResultFileWriterTest::rowsChangedDuringYieldsNeverGiveAWrongRow_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("expected");
    // A and B are written before the change. Removing positions 1, 3 and 5 leaves B and D, so D
    // follows. The appended F is not written, clearing stops after B, and removing D and E stops
    // after C.
    QTest::newRow("earlier and later rows removed") << "remove" << QByteArray("A\r\nB\r\nD\r\n");
    QTest::newRow("rows added") << "append" << QByteArray("A\r\nB\r\nC\r\nD\r\nE\r\n");
    QTest::newRow("list cleared") << "clear" << QByteArray("A\r\nB\r\n");
    QTest::newRow("filtered to nothing after") << "filter" << QByteArray("A\r\nB\r\nC\r\n");
}

// The change happens in the yield before the third row is written.
void ResultFileWriterTest::rowsChangedDuringYieldsNeverGiveAWrongRow()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, expected);
    ReportListModel list({"Results", "Size"}, true);
    for (const QByteArray text : {"A", "B", "C", "D", "E"})
        list.appendRow(text, 1, SizeUnit::Bytes);
    int yields = 0;
    const auto yield = [&] {
        if (++yields != 3)
            return;
        if (change == "remove")
            list.removePositions({1, 3, 5});
        else if (change == "append")
            list.appendRow("F", 1, SizeUnit::Bytes);
        else if (change == "clear")
            list.removeAll();
        else
            list.removePositions({4, 5});
    };
    const QString path = m_dir->filePath("changing.txt");
    ResultFileWriter writer(list, path);
    writer.open();
    QVERIFY(writer.writeAll(yield));
    QCOMPARE(contentOf(path), expected);
}

void ResultFileWriterTest::missingFolderFailsToOpenAndWritesNothing()
{
    ReportListModel list({"Results", "Size"}, true);
    list.appendRow("/a", 1, SizeUnit::Bytes);
    const QString path = m_dir->filePath("no such folder/results.txt");
    ResultFileWriter writer(list, path);
    try {
        writer.open();
        // This is reached only if open() did not throw.
        QFAIL("opening succeeded");
    } catch (const Failure &failure) {
        QVERIFY2(failure.description().startsWith("Cannot open " + path + " for writing: "),
                 qPrintable(failure.description()));
    }
    int yields = 0;
    // After a failed open, writeAll returns false without yielding.
    QVERIFY(!writer.writeAll([&] { ++yields; }));
    QCOMPARE(yields, 0);
    // The missing folder is not created.
    QVERIFY(!QFileInfo::exists(m_dir->filePath("no such folder")));
}

void ResultFileWriterTest::unwritableTargetsFailToOpen_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("read-only file in a writable folder") << "open/readonly.txt";
    QTest::newRow("new file in a read-only folder") << "closed/new.txt";
    QTest::newRow("existing file in a read-only folder") << "closed/old.txt";
}

void ResultFileWriterTest::unwritableTargetsFailToOpen()
{
    QFETCH(QString, target);
    QVERIFY(QDir(m_dir->path()).mkpath("open") && QDir(m_dir->path()).mkpath("closed"));
    QFile::setPermissions(m_dir->filePath("open"), QFileDevice::Permissions(0x7777));
    writeFile(m_dir->filePath("open/readonly.txt"), "kept");
    // 0x4444 makes the file read-only for everyone.
    QFile::setPermissions(m_dir->filePath("open/readonly.txt"), QFileDevice::Permissions(0x4444));
    writeFile(m_dir->filePath("closed/old.txt"), "kept");
    // 0x6666 lets old.txt itself be read and written; 0x5555 below leaves "closed" readable and
    // traversable but not writable.
    QFile::setPermissions(m_dir->filePath("closed/old.txt"), QFileDevice::Permissions(0x6666));
    QFile::setPermissions(m_dir->filePath("closed"), QFileDevice::Permissions(0x5555));

    const QString path = m_dir->filePath(target);
    const bool existed = QFileInfo::exists(path);
    // Three rows, no size limit, run as an ordinary user so that permissions apply even when the
    // tests run as root.
    const HelperResult result = runHelper(path, 3, 0, true);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.output.startsWith("Cannot open " + path + " for writing: "), qPrintable(result.output));
    // A failed open neither creates nor changes the target.
    QCOMPARE(QFileInfo::exists(path), existed);
    if (existed)
        QCOMPARE(contentOf(path), QByteArray("kept"));
    // Write access to "closed" is restored so the temporary folder and its files can be removed.
    QFile::setPermissions(m_dir->filePath("closed"), QFileDevice::Permissions(0x7777));
}

// A file-size limit makes the write fail part-way, as a full disk would.
void ResultFileWriterTest::failedWriteKeepsTheEarlierFile()
{
    const QString path = m_dir->filePath("results.txt");
    writeFile(path, "the earlier results\r\n");
    // 20000 paths of roughly 40 bytes each pass the 64 KiB limit part-way through.
    const HelperResult result = runHelper(path, 20000, 64 * 1024, false);
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.output.startsWith("Cannot write " + path + ": "), qPrintable(result.output));
    // The reason after the colon must be a real error text.
    QVERIFY2(!result.output.endsWith(": ") && !result.output.contains("Unknown error"), qPrintable(result.output));
    QCOMPARE(contentOf(path), QByteArray("the earlier results\r\n"));
    // No other file is left in the folder after the failure.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"results.txt"});

    // Without a limit the same save succeeds and replaces the earlier content.
    const HelperResult unlimited = runHelper(path, 20000, 0, false);
    QCOMPARE(unlimited.exitCode, 0);
    QVERIFY(contentOf(path).startsWith(rowPath(0) + "\r\n" + rowPath(1) + "\r\n"));
}

int main(int argc, char **argv)
{
    // Created first, since runHelper reads applicationFilePath, which needs the application
    // object.
    QCoreApplication app(argc, argv);
    // Started with exactly --save, path, rows and limit, the binary acts as the helper and exits
    // with its code.
    if (argc == 5 && qstrcmp(argv[1], "--save") == 0)
        return saveHelper(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atol(argv[4]));
    ResultFileWriterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ResultFileWriterTest.moc"
