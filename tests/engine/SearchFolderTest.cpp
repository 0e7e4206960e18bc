/*
 * Exercises the folder walk on a temporary tree that QTest rebuilds before each test through init.
 * One RecordingPorts object stands in for all four ports, so each test can compare the walk's
 * recorded events, rows, yield counts and skipped entries. search opens a folder, the tree's root
 * by default, and runs SearchFolder over it. The tests check order, stopping, link handling,
 * byte-exact names, depth without a descriptor per level, removal during the walk, bad bounds and
 * path joining. Several tests steer the walk from inside its yields through the ports' callbacks,
 * so what they change lands between two steps of the walk.
 */
#include "base/Failure.h"
#include "engine/SearchFolder.h"
#include "engine/SizeTest.h"
#include "PlainWalk.h"
#include "RecordingPorts.h"

#include "engine/FolderPath.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>


class SearchFolderTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void walkOrderMatchesPreOrderWithPolls();
    void stopEndsEveryLevelAtItsNextPoll();
    void withoutSubfoldersStillYieldsAndPolls();
    void linksAreNeitherFollowedNorListed();
    void nonUtf8NameKeepsItsBytes();
    void deepTreeNeedsNoDescriptorPerLevel();
    void folderRemovedDuringWalkIsSkippedAndReported();
    void badBoundEndsTheWalkOnceKeepingRows();
    void openFolderFailsWithPathAndReason_data();
    void openFolderFailsWithPathAndReason();
    void rootJoinsWithoutDoubleSlash();

private:
    QByteArray m_root;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Opens folder, or the fixture root when folder is empty, and runs SearchFolder with ports in
    // all four roles, returning the entries the walk skipped.
    QList<SkippedEntry> search(RecordingPorts &ports, bool includeSubfolders = true, const QByteArray &folder = {});
};

void SearchFolderTest::init()
{
    // A fresh temporary directory for each test; replacing the unique_ptr destroys the previous
    // QTemporaryDir, which removes that test's tree.
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = QFile::encodeName(m_dir->path());
    // A fixture tree: files at several levels, empty folders, siblings.
    for (const char *folder : {"/a", "/a/aa", "/a/ab", "/a/ab/aba", "/b", "/c", "/c/ca"})
        makeFolder(m_root + folder);
    // Nine files in seven folders; top2 is empty, so any criterion over zero bytes leaves it out.
    const struct { const char *path; qint64 size; } files[] = {
        {"/top1", 10}, {"/top2", 0}, {"/a/f1", 5000}, {"/a/f2", 2}, {"/a/aa/g", 7},
        {"/a/ab/aba/h", 1048576}, {"/c/i", 3}, {"/c/ca/j", 4}, {"/c/ca/k", 4096},
    };
    for (const auto &file : files)
        makeFile(m_root + file.path, file.size);
}

QList<SkippedEntry> SearchFolderTest::search(RecordingPorts &ports, bool includeSubfolders, const QByteArray &folder)
{
    const OpenedFolder opened = openFolder(folder.isEmpty() ? m_root : folder);
    return SearchFolder(opened, includeSubfolders, ports, ports, ports, ports);
}

void SearchFolderTest::walkOrderMatchesPreOrderWithPolls()
{
    RecordingPorts ports;
    // Over 3 bytes: top2 (0), a/f2 (2) and c/i (exactly 3) fail, and the other six files match.
    ports.current = {SizeMode::GreaterThan, "Bytes", "3", ""};
    QVERIFY(search(ports).isEmpty());
    QStringList expected;
    // The expected sequence comes from a plain walk built with the same size test, so the
    // comparison covers order and row selection without a hand-written list.
    expectedWalk(m_root, expected, makeSizeTest(ports.current, QLocale::c()));
    QCOMPARE(ports.events, expected);
    QCOMPARE(ports.criterionCalls, 9);   // once per file, matching or not
}

void SearchFolderTest::stopEndsEveryLevelAtItsNextPoll()
{
    RecordingPorts full;
    // A full run first, to learn how many yields there are; each stop point from the first yield
    // to the last is then tried.
    search(full);
    for (int stopAt = 1; stopAt <= full.yields; ++stopAt) {
        RecordingPorts ports;
        ports.stopAtYield = stopAt;
        search(ports);
        // Everything up to the stopping poll, then nothing at all.
        const qsizetype cut = [&] {
            int seen = 0;
            for (qsizetype i = 0; i < full.events.size(); ++i)
                if (full.events.at(i) == "poll" && ++seen == stopAt)
                    return i + 1;
            return full.events.size();
        }();
        QCOMPARE(ports.events, full.events.mid(0, cut));
    }
}

void SearchFolderTest::withoutSubfoldersStillYieldsAndPolls()
{
    RecordingPorts ports;
    search(ports, false);
    // The two rows are top1 and top2, because the default criterion (over -1 bytes) takes even the
    // empty file.
    QCOMPARE(ports.events.count("yield"), 3);
    QCOMPARE(ports.events.count("poll"), 3);
    QCOMPARE(ports.rows.size(), 2);
    QCOMPARE(ports.events.filter("Searching").size(), 1);
}

void SearchFolderTest::linksAreNeitherFollowedNorListed()
{
    // A link to the parent folder would loop if followed, a link to top1 would add a tenth row,
    // and a fifo is neither file nor folder; none may appear, and none counts as skipped.
    QVERIFY(::symlink("..", (m_root + "/a/loop").constData()) == 0);
    QVERIFY(::symlink("../top1", (m_root + "/a/filelink").constData()) == 0);
    QVERIFY(::mkfifo((m_root + "/a/fifo").constData(), 0644) == 0);
    RecordingPorts ports;
    QVERIFY(search(ports).isEmpty());
    QCOMPARE(ports.rows.size(), 9);
    for (const QByteArray &row : ports.rows)
        QVERIFY2(!row.contains("loop") && !row.contains("link") && !row.contains("fifo"), row.constData());
}

void SearchFolderTest::nonUtf8NameKeepsItsBytes()
{
    // The name's last bytes are not valid UTF-8.
    const QByteArray path = m_root + "/a/caf\xe9\xff";
    makeFile(path, 42);
    RecordingPorts ports;
    // Only the new 42-byte file matches, so rows holds just that file.
    ports.current = {SizeMode::EqualTo, "Bytes", "42", ""};
    search(ports);
    QCOMPARE(ports.rows, QList<QByteArray>{path});
    QVERIFY(::access(ports.rows.first().constData(), F_OK) == 0);   // the bytes reach the very file
    // The progress line carries the decoded name, while the row keeps the raw bytes.
    QVERIFY(ports.events.contains("Searching " + QFile::decodeName(m_root + "/a")));
    ::unlink(path.constData());   // QDir cannot remove a name that is not valid UTF-8
}

void SearchFolderTest::deepTreeNeedsNoDescriptorPerLevel()
{
    // Deeper than PATH_MAX, and far more levels than descriptors may be open.
    const int depth = 3000;
    // The chain is built with mkdirat and openat relative to the previous level, because its full
    // path outgrows PATH_MAX; each level's descriptor is closed once the next is open.
    int fd = ::open(m_root.constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth; ++level) {
        QVERIFY(::mkdirat(fd, "deep_level", 0755) == 0);
        const int next = ::openat(fd, "deep_level", O_RDONLY | O_DIRECTORY);
        // Even levels only, 0 through 2998, which gives 1500 side folders.
        if (level % 2 == 0)
            QVERIFY(::mkdirat(fd, "side", 0755) == 0);   // a sibling entered after the deep branch
        ::close(fd);
        fd = next;
    }
    const int file = ::openat(fd, "bottom", O_CREAT | O_WRONLY, 0644);
    QVERIFY(file >= 0 && ::ftruncate(file, 99) == 0);
    ::close(file);
    ::close(fd);
    RecordingPorts ports;
    ports.current = {SizeMode::EqualTo, "Bytes", "99", ""};
    int sides = 0;
    // Progress goes only to this counter, not to events; the walk must reach every side folder,
    // each counted by its line ending in /side.
    ports.onProgress = [&](const QString &text) { sides += text.endsWith("/side") ? 1 : 0; };
    rlimit saved {};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit few = saved;
    few.rlim_cur = 100;   // far fewer than the levels
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &few) == 0);
    // The limit is restored on the next line, before any check, because a failing QVERIFY returns
    // at once and would otherwise leave later tests with 100 descriptors.
    const QList<SkippedEntry> skipped = search(ports);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    QVERIFY(skipped.isEmpty());
    QCOMPARE(ports.rows.size(), 1);
    QVERIFY(ports.rows.first().endsWith("/deep_level/bottom"));
    // The row carries all 3000 levels of the path.
    QCOMPARE(ports.rows.first().count("/deep_level"), depth);
    QCOMPARE(sides, depth / 2);
    QVERIFY(QProcess::execute("rm", {"-rf", m_dir->path() + "/deep_level"}) == 0);   // QDir cannot remove past PATH_MAX
}

void SearchFolderTest::folderRemovedDuringWalkIsSkippedAndReported()
{
    RecordingPorts ports;
    // At the first yield the walk is about to enter one of a, b, c: remove all three.
    ports.onYield = [&](int number) {
        if (number == 1)
            QProcess::execute("rm", {"-rf", m_dir->path() + "/a", m_dir->path() + "/b", m_dir->path() + "/c"});
    };
    const QList<SkippedEntry> skipped = search(ports);
    // Each missing folder becomes a skipped entry with the system's reason, and the walk neither
    // fails nor stops.
    QCOMPARE(skipped.size(), 3);
    for (const SkippedEntry &entry : skipped)
        QVERIFY2(entry.reason.contains("No such file"), qPrintable(entry.reason));
    QCOMPARE(ports.rows.size(), 2);   // the top folder's own files
    QCOMPARE(ports.yields, 3);        // the walk went on past each of them
}

void SearchFolderTest::badBoundEndsTheWalkOnceKeepingRows()
{
    RecordingPorts ports;
    // From the first yield on, the bound is text that is not a number.
    ports.onYield = [&](int) { ports.current.boundText = "ten"; };   // changed while the walk yields
    try {
        search(ports);
        QFAIL("a bound that is not a number must fail the walk");
    } catch (const Failure &failure) {
        // The failure names the offending text in quotes.
        QVERIFY2(failure.description().contains("\"ten\""), qPrintable(failure.description()));
    }
    // The top folder's rows stay; the walk ended at the first file it tested afterwards.
    QCOMPARE(ports.rows.size(), 2);
    // The last event is the progress line of the folder being searched when the walk failed, with
    // no row after it.
    QVERIFY(ports.events.last().startsWith("Searching "));
}

void SearchFolderTest::openFolderFailsWithPathAndReason_data()
{
    QTest::addColumn<QByteArray>("relative");
    QTest::addColumn<QString>("reason");
    // Each row's reason is the system's message for that failure.
    QTest::newRow("missing") << QByteArray("/missing") << "No such file or directory";
    QTest::newRow("a file") << QByteArray("/top1") << "Not a directory";
    QTest::newRow("empty path") << QByteArray() << "No such file or directory";
}

void SearchFolderTest::openFolderFailsWithPathAndReason()
{
    QFETCH(QByteArray, relative);
    QFETCH(QString, reason);
    // An empty row stays an empty path rather than becoming the root.
    const QByteArray path = relative.isEmpty() ? QByteArray() : m_root + relative;
    try {
        openFolder(path);
        QFAIL("opening must fail");
    } catch (const Failure &failure) {
        QVERIFY2(failure.description().contains(reason), qPrintable(failure.description()));
        QVERIFY2(failure.description().contains(QFile::decodeName(path)), qPrintable(failure.description()));
    }
}

void SearchFolderTest::rootJoinsWithoutDoubleSlash()
{
    // Trailing slashes go, a run of slashes collapses to the root, and the root keeps its single
    // slash.
    QCOMPARE(normalizeFolderPath("/"), QByteArray("/"));
    QCOMPARE(normalizeFolderPath("//"), QByteArray("/"));
    QCOMPARE(normalizeFolderPath("/tmp/x//"), QByteArray("/tmp/x"));
    QCOMPARE(joinPath("/", "etc"), QByteArray("/etc"));
    QCOMPARE(joinPath("/tmp", "etc"), QByteArray("/tmp/etc"));
    RecordingPorts ports;
    // Three trailing slashes after the root; the first progress line and every row must show the
    // normalized path.
    search(ports, true, m_root + "///");
    QCOMPARE(ports.events.first(), "Searching " + QFile::decodeName(m_root));
    for (const QByteArray &row : ports.rows)
        QVERIFY2(!row.contains("//"), row.constData());
}

QTEST_GUILESS_MAIN(SearchFolderTest)
#include "SearchFolderTest.moc"
