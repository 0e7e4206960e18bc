/*
 * Tests the writer that saves result rows as path bytes ended by CRLF, both directly on a
 * ReportListModel and through the window's Save button in a child process. The direct tests call
 * open(), then writeAll() with a yield callback, and count the yields or change the list from
 * inside one. The save tests start this same binary again with --save, optionally as uid 65534
 * through setpriv and under strace with a failing fsync. The helper prints each message box's text
 * ended by MessageEnd, and the parent then checks the file's content, inode, mode, owner, extended
 * attributes and the folder's full listing. A last test checks that a file-size limit makes
 * programs report an error rather than be ended by the signal.
 */
#include "TestFiles.h"
#include "base/ProcessSetup.h"
#include "engine/ReadQueue.h"
#include "results/ReportListModel.h"
#include "results/ResultFileWriter.h"
#include "UnprivilegedProgram.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <optional>
#include <memory>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // An unreadable file gives a marker text instead of empty bytes, so a comparison with an
    // expected empty content cannot pass by accident.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QByteArray rowPath(int i)
{
    // The path length depends on the digits of i. It is 35 bytes plus the digits, so rows 0 to 9
    // take 38 bytes each once CRLF is added.
    return "/srv/archive/2024/project-" + QByteArray::number(i) + "/data.bin";
}

// Builds the exact bytes a save of rowCount rows must leave, each rowPath ended by CRLF.
QByteArray savedRows(int rowCount)
{
    QByteArray bytes;
    for (int i = 0; i < rowCount; ++i)
        bytes += rowPath(i) + "\r\n";
    return bytes;
}

/// A POSIX ACL as the kernel stores it, for mode 0640 with user 1000 let read.
const QByteArray Acl = QByteArray::fromHex("02000000" "01000600ffffffff" "02000400e8030000"
                                           "04000400ffffffff" "10000400ffffffff" "20000000ffffffff");

// Reads an extended attribute without following a symbolic link. A missing attribute or a read
// error gives an empty array, so "absent" and "empty" compare the same.
QByteArray attribute(const QString &path, const char *name)
{
    char value[256];
    const ssize_t n = ::lgetxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return n < 0 ? QByteArray() : QByteArray(value, n);
}

// The status is zero-filled and the lstat result is ignored, so a missing path yields st_ino 0 and
// st_mode 0 rather than an error.
struct stat statusOf(const QString &path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

// Separator that runSave splits the helper's standard output on.
const char MessageEnd = '\x1e';

// Helper process: the Save button of the whole window, with the dialog
// answering path and Yes, optionally under a file-size limit. Prints the text
// of every message box but the question, each followed by MessageEnd.
int saveHelper(const QString &path, int rowCount, long sizeLimit)
{
    // Rows go in before the limit is set, so building the window and its list is never hit by
    // RLIMIT_FSIZE.
    WindowFixture w;
    for (int i = 0; i < rowCount; ++i)
        w.results().appendRow(rowPath(i), 1, SizeUnit::Bytes);
    // Queued answers for the fake dialogs: the save dialog returns path and the overwrite question
    // returns Yes.
    w.services.saveAnswers << QFile::encodeName(path);
    w.services.messageAnswers << PlatformServices::Yes;
    const rlimit limit{rlim_t(sizeLimit), rlim_t(sizeLimit)};
    // A zero or negative sizeLimit leaves the limit unset. Exit code 9 makes runSave report the
    // run as not ended normally.
    if (sizeLimit > 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 9;
    w.window.saveButton()->click();
    for (const FakePlatformServices::Request &message : w.services.of("message"))
        if (message.style != PlatformServices::YesNo) // the question whether to overwrite
            std::fputs(qPrintable(message.text + QLatin1Char(MessageEnd)), stdout);
    return 0;
}

struct Outcome
{
    // Also false when the helper times out or exits with any nonzero code, since runSave then
    // returns a default Outcome.
    bool exited = false; ///< false when a signal ended it
    QStringList messages;
};

/// The save's flushes are of the new file, then of its folder once the
/// rename is done: strace fails the second.
const QStringList FolderFlushFails{"-f", "-o", "/dev/null", "-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=2"};

// Wraps the helper from the inside out: setpriv drops to uid and gid 65534 with no extra groups,
// then strace wraps whatever command results. The optional is declared at function scope so the
// UnprivilegedProgram stays alive until the helper ends.
Outcome runSave(const QString &path, int rowCount, long sizeLimit, bool unprivileged, bool folderFlushFails)
{
    QStringList arguments{"--save", path, QString::number(rowCount), QString::number(sizeLimit)};
    QString program = QCoreApplication::applicationFilePath();
    std::optional<UnprivilegedProgram> self;
    if (unprivileged) {
        self.emplace(program);
        arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", self->path()} + arguments;
        program = "setpriv";
    }
    if (folderFlushFails) {
        arguments = FolderFlushFails + QStringList{program} + arguments;
        program = "strace";
    }
    QProcess helper;
    helper.start(program, arguments);
    // Any of a 60 s timeout, a crash or a nonzero exit code yields exited false and no messages.
    if (!helper.waitForFinished(60000) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        return {};
    // Empty pieces are skipped, so the trailing MessageEnd after the last text adds no empty
    // entry.
    return {true, QString::fromUtf8(helper.readAllStandardOutput()).split(MessageEnd, Qt::SkipEmptyParts)};
}
} // namespace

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
    void saveKeepsEveryFileWhole_data();
    void saveKeepsEveryFileWhole();
    void programsOutliveAFileSizeLimit();

private:
    // Replaced in init() before every test function and data row, so each case starts in a fresh,
    // empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void ResultFileWriterTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Qt permission flags giving the owner full access and everyone else read and search, so the
    // helper running as uid 65534 can reach the "box" folder below.
    QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755));
}

void ResultFileWriterTest::writesExactPathBytesWithCrLf()
{
    ReportListModel list({"Results", "Size"}, true);
    list.appendRow("/a/one.txt", 1024, SizeUnit::KB);
    list.appendRow("/b c/two.log", 3 * 1024 * 1024, SizeUnit::MB);
    list.appendRow("/caf\xe9 \xff.bin", 5, SizeUnit::Bytes);
    list.setChecked(1, true);
    const QString path = m_dir->filePath("results");
    writeTestFile(path, "an earlier, longer content that must disappear entirely\n");
    // The old, longer content must be gone afterwards, which shows the file is truncated, not
    // overwritten from the start.
    ResultFileWriter writer(list, path);
    writer.open();
    QVERIFY(writer.writeAll([] {}));
    // Only the path bytes appear: the sizes, their units and the tick on row 1 leave no trace. The
    // non-UTF-8 bytes 0xe9 and 0xff come out as single bytes.
    const QByteArray expected("/a/one.txt\r\n/b c/two.log\r\n/caf\xe9 \xff.bin\r\n");
    QCOMPARE(contentOf(path), expected);
    // 12 + 14 bytes for the first two lines and 13 for the third, whose two raw bytes each count
    // one.
    QCOMPARE(expected.size(), 26 + 13);
    // writeAll closes the writer itself after a successful write.
    QVERIFY(!writer.isOpen());
}

void ResultFileWriterTest::emptyListGivesZeroBytes()
{
    ReportListModel list({"Results", "Size"}, true);
    const QString path = m_dir->filePath("empty.txt");
    writeTestFile(path, "old");
    ResultFileWriter writer(list, path);
    writer.open();
    int yields = 0;
    QVERIFY(writer.writeAll([&] { ++yields; }));
    QCOMPARE(QFileInfo(path).size(), 0);
    // An empty list writes nothing and never calls the yield.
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
    // Each row adds its path plus 2 bytes for CRLF.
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
    // Positions are 1-based: {1, 3, 5} removes A, C and E after A and B are written, so only D
    // remains to follow.
    QTest::newRow("earlier and later rows removed") << "remove" << QByteArray("A\r\nB\r\nD\r\n");
    // F, appended mid-write, is not written: the save ends after the rows that were there when it
    // began.
    QTest::newRow("rows added") << "append" << QByteArray("A\r\nB\r\nC\r\nD\r\nE\r\n");
    QTest::newRow("list cleared") << "clear" << QByteArray("A\r\nB\r\n");
    // Removing positions 4 and 5 drops D and E, so C, still present at the third yield, ends the
    // file.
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
        // Acts only on the third call and leaves every other yield empty.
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

namespace {
// Twelve copies of one CRLF line, which tells an untouched old file apart from any rows a save
// writes.
const QByteArray earlierContent = QByteArray("the earlier results, kept unless a save completes\r\n").repeated(12);

struct SaveCase
{
    QString saved;   ///< the path the dialog answers
    QString checked; ///< the file that must end up right
    QStringList leftovers; ///< a killed save's or move's hidden files, which the save removes
    // Held through a shared pointer so the open descriptor, and with it the lock, lasts as long as
    // the SaveCase value.
    std::shared_ptr<QFile> locked; ///< open and locked here, as by another program writing it
};

/// Hidden files as a killed save or move leaves them, and names that only look like theirs.
void placeLeftovers(const QString &folder, SaveCase &files)
{
    // The save is expected to delete these three. The test adds them to files.leftovers so they
    // are struck from the expected listing.
    for (const char *name : {".dunmarrow-save-1f2e3d", ".dunmarrow-move-9a", ".dunmarrow-damaged-ffffffffffffffff"}) {
        files.leftovers << folder + '/' + name;
        writeTestFile(files.leftovers.last(), "killed");
    }
    // Each differs from the three above in one way: case of the hex, an empty or 17-digit suffix,
    // a sign, a space, an extension, a missing dot, a misspelled prefix, or text before the
    // prefix. All must survive the save.
    for (const char *name : {".dunmarrow-save-0f", ".dunmarrow-save-1F", ".dunmarrow-save-", ".dunmarrow-save-1f.txt",
                             ".dunmarrow-save-10000000000000000", ".dunmarrow-save-+1f", ".dunmarrow-save- 1f",
                             "dunmarrow-save-1f", ".dunmarrow-sav-1f", "x.dunmarrow-move-1f"})
        writeTestFile(folder + '/' + name, "look-alike");
    ::symlink("results.txt", QFile::encodeName(folder + "/.dunmarrow-save-2b").constData());
    ::mkdir(QFile::encodeName(folder + "/.dunmarrow-move-3c").constData(), 0755);
    ::mkfifo(QFile::encodeName(folder + "/.dunmarrow-save-4d").constData(), 0666);
}

void lockAsAnotherWriter(const QString &path, SaveCase &files)
{
    writeTestFile(path, "being written");
    files.locked = std::make_shared<QFile>(path);
    // Non-blocking exclusive flock. If it fails, the test warns and goes on with an unlocked file.
    if (!files.locked->open(QIODevice::ReadWrite) || ::flock(files.locked->handle(), LOCK_EX | LOCK_NB) != 0)
        qWarning("cannot lock %s", qPrintable(path));
}

/// Builds the case's folder "box" and what is in it.
SaveCase setUpSave(const QString &setup, const QString &folder)
{
    QDir().mkpath(folder);
    const QByteArray f = QFile::encodeName(folder);
    // A 64 KiB tmpfs over the folder. A failed mount is not checked here; the test body skips when
    // the folder's device is unchanged.
    if (setup == "disk-full")
        ::mount("tmpfs", f.constData(), "tmpfs", 0, "size=64k");
    ::chmod(f.constData(), 0777);
    const QString target = folder + "/results.txt";
    const QByteArray t = QFile::encodeName(target);
    if (setup == "no-folder")
        return {folder + "/missing/results.txt", folder + "/missing/results.txt", {}, {}};
    // Listed setups start without a regular results.txt. "symlink" gets its link and real file at
    // the end.
    const bool existing = !QStringList{"new", "closed-new", "fifo", "full-device", "symlink"}.contains(setup);
    if (existing)
        writeTestFile(target, earlierContent);
    if (setup == "private" || setup == "attributes")
        ::chmod(t.constData(), 0640);
    if (setup == "attributes")
        ::setxattr(t.constData(), "system.posix_acl_access", Acl.constData(), Acl.size(), 0),
            ::setxattr(t.constData(), "user.origin", "scan", 4, 0);
    if (setup == "inherited-acl") // only a new file gets it
        ::setxattr(f.constData(), "system.posix_acl_default", Acl.constData(), Acl.size(), 0);
    // The set-uid file belongs to uid 65534 while the save runs as root.
    if (setup == "users-setuid" && (::chown(t.constData(), 65534, 65534) != 0 || ::chmod(t.constData(), 04755) != 0))
        qWarning("cannot give the file away");
    if (setup == "roots-setid")
        ::chmod(t.constData(), 06777);
    if (setup == "hardlink")
        ::link(t.constData(), QFile::encodeName(folder + "/second name").constData());
    if (setup == "closed-writable" || setup == "closed-readonly" || setup == "open-readonly")
        ::chmod(t.constData(), setup == "closed-writable" ? 0666 : 0444);
    // Done after the target is set up, because the 0555 folder refuses new entries from then on.
    if (setup.startsWith("closed-"))
        ::chmod(QFile::encodeName(folder).constData(), 0555);
    if (setup == "shared-writable") {
        ::chmod(t.constData(), 0666);
        ::chmod(QFile::encodeName(folder).constData(), 01777);
    }
    if (setup == "full-device") // what /dev/full is, without touching /dev
        ::mknod(t.constData(), S_IFCHR | 0666, makedev(1, 7));
    if (setup == "fifo")
        ::mkfifo(t.constData(), 0666);
    SaveCase files{target, target, {}, {}};
    if (setup == "leftovers")
        placeLeftovers(folder, files);
    if (setup == "locked-leftover")
        lockAsAnotherWriter(folder + "/.dunmarrow-save-5e", files);
    // Every setup except "symlink" is complete at this point.
    if (setup != "symlink")
        return files;
    QDir().mkpath(folder + "/real");
    writeTestFile(folder + "/real/results.txt", earlierContent);
    ::symlink("real/results.txt", t.constData());
    return {target, folder + "/real/results.txt", {}, {}};
}

// Full paths of everything below folder, including hidden names, FIFOs, links and devices, sorted
// so two listings compare directly.
QStringList namesUnder(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next();
    names.sort();
    return names;
}
} // namespace

void ResultFileWriterTest::saveKeepsEveryFileWhole_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<QString>("shown");   // "Done.", or the reason that the failure report gives
    QTest::addColumn<QString>("content"); // "new", "old", "none" or "" (not a file)
    QTest::addColumn<QString>("node");    // "same" node, "replaced" by a new file, or ""
    QTest::addColumn<int>("mode");        // afterwards; -1 not checked
    QTest::addColumn<int>("owner");       // afterwards; -1 not checked
    // umask can only be read by setting it, so the old mask is put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The mode a newly created file gets, e.g. 0644 under a umask of 022.
    const int fresh = int(0666 & ~mask);
    QTest::newRow("new file: mode from the umask") << "new" << false << "Done." << "new" << "" << fresh << 0;
    QTest::newRow("private file keeps its mode") << "private" << false << "Done." << "new" << "replaced" << 0640 << 0;
    QTest::newRow("root keeps a user's set-uid file the user's")
        << "users-setuid" << false << "Done." << "new" << "replaced" << 04755 << 65534;
    // The file is root's with mode 06777. The user's replacement keeps 0777 but neither set-id
    // bit, and is owned by 65534.
    QTest::newRow("a user never gets root's set-id bits")
        << "roots-setid" << true << "Done." << "new" << "replaced" << 0777 << 65534;
    QTest::newRow("hard link written in place") << "hardlink" << false << "Done." << "new" << "same" << -1 << -1;
    // Node and mode are not checked here, because the checked path is the link's target.
    QTest::newRow("symbolic link: its file gets the rows") << "symlink" << false << "Done." << "new" << "" << -1 << -1;
    QTest::newRow("writable file in a closed folder")
        << "closed-writable" << true << "Done." << "new" << "same" << 0666 << 0;
    QTest::newRow("another's writable file in a shared folder")
        << "shared-writable" << true << "Done." << "new" << "same" << 0666 << 0;
    QTest::newRow("read-only file in a closed folder")
        << "closed-readonly" << true << "Permission denied" << "old" << "same" << -1 << -1;
    QTest::newRow("folder that does not exist")
        << "no-folder" << false << "No such file or directory" << "none" << "" << -1 << -1;
    QTest::newRow("new file in a closed folder") << "closed-new" << true << "Permission denied" << "none" << "" << -1 << -1;
    QTest::newRow("read-only file in an open folder")
        << "open-readonly" << true << "Permission denied" << "old" << "same" << -1 << -1;
    QTest::newRow("ACL and attribute kept") << "attributes" << false << "Done." << "new" << "replaced" << 0640 << 0;
    QTest::newRow("no ACL gained from the folder") << "inherited-acl" << false << "Done." << "new" << "replaced" << fresh << 0;
    QTest::newRow("file-size limit") << "limit" << false << "File too large" << "old" << "same" << -1 << -1;
    QTest::newRow("file-size limit inside one write")
        << "limit-in-one-write" << false << "File too large" << "old" << "same" << -1 << -1;
    QTest::newRow("disk full mid-write") << "disk-full" << false << "No space left on device" << "old" << "same" << -1 << -1;
    // Empty content means the checked path is not a regular file, so only its node is compared.
    QTest::newRow("device that takes nothing")
        << "full-device" << false << "No space left on device" << "" << "same" << -1 << -1;
    QTest::newRow("FIFO without a reader") << "fifo" << false << "No such device or address" << "" << "same" << -1 << -1;
    // The old list is gone: the message must not let the user believe it is there.
    QTest::newRow("folder's flush fails after the rename") << "folder-flush-fails" << false
        << "saved to " + QDir::tempPath() << "new" << "replaced" << -1 << -1;
    QTest::newRow("leftovers of a kill go, look-alikes stay")
        << "leftovers" << false << "Done." << "new" << "replaced" << -1 << -1;
    QTest::newRow("another program's locked temporary stays")
        << "locked-leftover" << false << "Done." << "new" << "replaced" << -1 << -1;
}

// Through the Save button in a helper process, as root or as an ordinary user.
void ResultFileWriterTest::saveKeepsEveryFileWhole()
{
    QFETCH(QString, setup);
    QFETCH(bool, unprivileged);
    QFETCH(QString, shown);
    QFETCH(QString, content);
    QFETCH(QString, node);
    QFETCH(int, mode);
    QFETCH(int, owner);
    // Setting up and running the save cases takes chown, mknod, mount and setpriv.
    if (geteuid() != 0)
        QSKIP("needs root: to give files away and to run the save as an ordinary user");
    const QString folder = m_dir->filePath("box");
    const SaveCase files = setUpSave(setup, folder);
    // Runs on every path out of the test. MNT_DETACH lets the tmpfs go even while it is busy.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
    if (setup == "full-device" && !S_ISCHR(statusOf(files.checked).st_mode))
        QSKIP("cannot make a device node here");
    // An unchanged device number means the tmpfs mount did not happen.
    if (setup == "disk-full" && statusOf(folder).st_dev == statusOf(m_dir->path()).st_dev)
        QSKIP("cannot mount a small file system here");
    const bool acl = setup == "attributes";
    // Reads back the ACL just set (the file's access ACL, or the folder's default ACL) and skips
    // if the file system did not keep it.
    if ((acl || setup == "inherited-acl")
        && attribute(acl ? files.checked : folder, acl ? "system.posix_acl_access" : "system.posix_acl_default") != Acl)
        QSKIP("the temporary folder's file system takes no ACLs");
    // Taken before the save. For a file that does not exist yet, this is the zero-filled status.
    const struct stat before = statusOf(files.checked);
    const QStringList namesBefore = namesUnder(folder);
    // 3 rows take 114 bytes. 200 rows take 380 + 3510 + 4000 = 7890 bytes, past the 4096 limit.
    // 20000 rows run well past both the 64 KiB limit and the 64 KiB tmpfs.
    const int rowCount = setup == "limit" || setup == "disk-full" ? 20000 : setup == "limit-in-one-write" ? 200 : 3;
    const long limit = setup == "limit" ? 64 * 1024 : setup == "limit-in-one-write" ? 4096 : 0;
    const bool folderFlushFails = setup == "folder-flush-fails";
    if (folderFlushFails && QStandardPaths::findExecutable("strace").isEmpty())
        QSKIP("strace is not installed");
    // Restores the folder's 0777 mode, undoing the 0555 of the closed- cases, before anything is
    // inspected.
    const Outcome outcome = runSave(files.saved, rowCount, limit, unprivileged, folderFlushFails);
    ::chmod(QFile::encodeName(folder).constData(), 0777);

    QVERIFY2(outcome.exited, "the save did not end normally");
    if (shown == "Done.") {
        // A success must show exactly one message, with no warning beside it.
        QCOMPARE(outcome.messages, QStringList{"Done."});
    } else {
        QCOMPARE(outcome.messages.size(), 1);
        // The reason is matched as a substring, and the full message is printed when it fails.
        QVERIFY2(outcome.messages.first().contains(shown), qPrintable(outcome.messages.first()));
    }
    const struct stat after = statusOf(files.checked);
    if (content == "none")
        QVERIFY(!QFileInfo::exists(files.checked));
    else if (!content.isEmpty())
        QCOMPARE(contentOf(files.checked), content == "new" ? savedRows(rowCount) : earlierContent);
    if (node == "same")
        QVERIFY(after.st_ino == before.st_ino && (after.st_mode & S_IFMT) == (before.st_mode & S_IFMT));
    if (node == "replaced")
        QVERIFY(after.st_ino != before.st_ino && S_ISREG(after.st_mode));
    if (mode >= 0)
        QCOMPARE(QString::number(after.st_mode & 07777, 8), QString::number(mode, 8));
    if (owner >= 0)
        QCOMPARE(int(after.st_uid), owner);
    // Outside the "attributes" case the file must have neither attribute. This covers a new file
    // in a folder with a default ACL.
    QCOMPARE(attribute(files.checked, "system.posix_acl_access"), setup == "attributes" ? Acl : QByteArray());
    QCOMPARE(attribute(files.checked, "user.origin"), setup == "attributes" ? QByteArray("scan") : QByteArray());
    if (setup == "symlink")
        QVERIFY(S_ISLNK(statusOf(files.saved).st_mode));
    // Nothing left behind, and a new file only where there was none.
    QStringList namesExpected = namesBefore;
    for (const QString &leftover : files.leftovers)
        namesExpected.removeOne(leftover);
    // A new file is expected only where the listing did not already have one. The hidden
    // temporaries of this save must all be gone.
    if (!namesExpected.contains(files.checked) && content == "new")
        namesExpected << files.checked;
    namesExpected.sort();
    QCOMPARE(namesUnder(folder), namesExpected);
}

// A file-size limit must fail a write, not kill the program with its results.
void ResultFileWriterTest::programsOutliveAFileSizeLimit()
{
    const QDir tree(m_dir->filePath("tree"));
    QVERIFY(QDir().mkpath(tree.path()));
    for (int i = 0; i < 400; ++i)
        writeTestFile(tree.filePath(QStringLiteral("a file with a name long enough to fill a block %1").arg(i)), {});
    QProcess search;
    search.setStandardOutputFile(m_dir->filePath("found.txt"));
    // prlimit runs the program named by DUNMARROW_SEARCH under a 4096-byte file-size limit, with
    // its output going to found.txt.
    search.start("prlimit", {"--fsize=4096", qEnvironmentVariable("DUNMARROW_SEARCH"), "--less-than", "1", tree.path()});
    QVERIFY(search.waitForFinished(60000));
    QCOMPARE(search.exitStatus(), QProcess::NormalExit);
    // Exit code 1 after a normal exit: the search ended by itself with an error rather than being
    // ended by a signal.
    QCOMPARE(search.exitCode(), 1);
    QVERIFY2(search.readAllStandardError().contains("File too large"), "the reason is not named");

    const QString config = m_dir->filePath("config");
    QVERIFY(QDir().mkpath(config));
    // The ini file pre-sets the window program's settings before it starts.
    writeTestFile(config + "/Trelvane.ini", "[Dunmarrow]\nShowAgain=1\n"); // no splash
    QProcess window;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", config);
    window.setProcessEnvironment(environment);
    window.start(qEnvironmentVariable("DUNMARROW"));
    QVERIFY(window.waitForStarted());
    const QString status = QStringLiteral("/proc/%1/status").arg(window.processId());
    // SigIgn is a hex mask with bit n-1 for signal n, so this reads whether the window program
    // ignores SIGXFSZ.
    const auto ignoresSignal25 = [&] {
        for (const QByteArray &line : contentOf(status).split('\n'))
            if (line.startsWith("SigIgn:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGXFSZ - 1) & 1) != 0;
        return false;
    };
    // Polls for up to 30 s, because the program sets its signal handling some time after it
    // starts.
    QTRY_VERIFY_WITH_TIMEOUT(ignoresSignal25(), 30000);
    window.kill();
    QVERIFY(window.waitForFinished(30000));
}

int main(int argc, char **argv)
{
    // Helper mode only for exactly "--save path rows limit", which is the form runSave passes.
    const bool helper = argc == 5 && qstrcmp(argv[1], "--save") == 0;
    if (helper)
        prepareProcess(ReadQueue::descriptorsWanted); // first thing, as in the program's main
    QApplication app(argc, argv);
    if (helper)
        return saveHelper(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atol(argv[4]));
    ResultFileWriterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ResultFileWriterTest.moc"
