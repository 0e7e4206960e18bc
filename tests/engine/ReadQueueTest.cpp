// The walk's reads go through a queue that workers and the walk carry out.
// Whatever the tree's shape, however many read and in whatever order they
// finish, and on a share where only workers read, what the
// ports see must be exactly the plain walk's, changes made while other code
// ran at a yield must be seen, descriptors stay within their bound during the
// walk, and none may outlive it however it ends.
#include "base/Failure.h"
#include "engine/FolderWalk.h"
#include "engine/MountTable.h"
#include "engine/ReadConcurrency.h"
#include "engine/ReadQueue.h"
#include "engine/SearchFolder.h"
#include "PlainWalk.h"
#include "RecordingPorts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QScopeGuard>
#include <algorithm>
#include <random>
#include <sys/resource.h>

namespace {

/// `levels` levels below `folder`, each folder with `fanout` sub-folders and `files` files of assorted sizes.
int makeTree(const QByteArray &folder, int levels, int fanout, int files)
{
    for (int i = 0; i < files; ++i)
        makeFile(folder + "/f" + QByteArray::number(i), (i * 7919 + folder.size() * 31) % 5000);
    int made = files;
    for (int i = 0; levels > 0 && i < fanout; ++i) {
        const QByteArray sub = folder + "/d" + QByteArray::number(i);
        makeFolder(sub);
        made += makeTree(sub, levels - 1, fanout, files);
    }
    return made;
}

qsizetype openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}

/// A chain of `levels` folders, each with a sibling holding one file.
int makeChainWithSiblings(const QByteArray &root, int levels)
{
    QByteArray folder = root;
    for (int level = 0; level < levels; ++level) {
        makeFolder(folder + "/side");
        makeFile(folder + "/side/s", level * 100);
        folder += "/deep";
        makeFolder(folder);
    }
    return levels;
}

using Disk = ReadQueue::AssumedDisk;

/// Fixes how many read at once while it lives (0: measured), and with
/// `remote` has every mount treated as a share, where only workers read;
/// `disk` as one in play from the first, where workers list every folder,
/// or one with one head, where one reader sweeps it in the order of its blocks.
class FixedReaders final
{
public:
    explicit FixedReaders(int readers, bool remote = false, Disk disk = Disk::AsMeasured)
    {
        ReadConcurrency::fix(readers);
        treatMountsAsRemote(remote);
        ReadQueue::assumeDisk(disk);
    }
    ~FixedReaders()
    {
        ReadConcurrency::fix(0);
        treatMountsAsRemote(false);
        ReadQueue::assumeDisk(Disk::AsMeasured);
    }
    FixedReaders(const FixedReaders &) = delete;
    FixedReaders &operator=(const FixedReaders &) = delete;
};

} // namespace

class ReadQueueTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void eventsAreThePlainWalks_data();
    void eventsAreThePlainWalks();
    void changesMadeWhileOthersRanAreSeen();
    void criterionThatComesToMatchFindsTheRest_data();
    void criterionThatComesToMatchFindsTheRest();
    void noDescriptorOutlivesTheWalk_data();
    void noDescriptorOutlivesTheWalk();
    void descriptorsStayBounded_data();
    void descriptorsStayBounded();
    void folderTooLargeToHoldIsReadByTheWalk();
    void filesInInodeOrder_data();
    void filesInInodeOrder();
    void handlersRunInsideALargeFolder_data();
    void handlersRunInsideALargeFolder();

private:
    QList<SkippedEntry> search(RecordingPorts &ports);

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_root;
};

void ReadQueueTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = QFile::encodeName(m_dir->path());
}

QList<SkippedEntry> ReadQueueTest::search(RecordingPorts &ports)
{
    const OpenedFolder opened = openFolder(m_root);
    return SearchFolder(opened, true, ports, ports, ports, ports);
}

void ReadQueueTest::eventsAreThePlainWalks_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<int>("fanout");
    QTest::addColumn<int>("files");
    QTest::newRow("many small folders") << 4 << 4 << 3;
    // Sizes queried in pieces that several readers share.
    QTest::newRow("large folders") << 1 << 3 << 1300;
    QTest::newRow("empty folders") << 3 << 6 << 0;
    // Deeper than the descriptors the walk keeps: parents are given up and reopened.
    QTest::newRow("long chain") << 70 << 1 << 2;
    QTest::newRow("chain with siblings") << 60 << 2 << 0;
}

void ReadQueueTest::eventsAreThePlainWalks()
{
    QFETCH(int, levels);
    QFETCH(int, fanout);
    QFETCH(int, files);
    if (fanout == 2) {
        // 2^60 folders is too many: the siblings get no sub-folders of their own.
        files = makeChainWithSiblings(m_root, levels);
    } else {
        files = makeTree(m_root, levels, fanout, files);
    }
    QStringList expected;
    const SizeCriterion criterion{SizeMode::Between, "Bytes", "1000", "3000"};
    expectedWalk(m_root, expected, makeSizeTest(criterion, QLocale::c()));
    // Measured; the walk alone; one worker beside it; as many readers as a
    // waiting disk would bring (they finish in any order); a share's way,
    // where workers do every read, many or one (which leaves a large
    // folder's pieces waiting while the walk tests its first files); one
    // worker sweeping a disk with one head, far ahead of the walk and in
    // another order; and a disk in play, where workers list every folder,
    // one of them alone or several.
    struct Way { int readers; bool remote; Disk disk; };
    const Way ways[] = {{0, false, Disk::AsMeasured}, {1, false, Disk::AsMeasured}, {2, false, Disk::AsMeasured},
                        {ReadConcurrency::most, false, Disk::AsMeasured}, {ReadConcurrency::most, true, Disk::AsMeasured},
                        {1, true, Disk::AsMeasured}, {1, false, Disk::OneHead}, {1, false, Disk::Waits},
                        {4, false, Disk::Waits}};
    for (int round = 0; round < 18; ++round) { // the threads' timing differs from run to run
        const Way &way = ways[round / 2];
        const FixedReaders readers(way.readers, way.remote, way.disk);
        RecordingPorts ports;
        ports.current = criterion;
        if (round % 2 == 1)
            ports.onYield = [](int) {}; // other code runs at every yield: all read ahead is dropped
        QVERIFY(search(ports).isEmpty());
        QCOMPARE(ports.events, expected);
        QCOMPARE(ports.criterionCalls, files);
    }
}

void ReadQueueTest::changesMadeWhileOthersRanAreSeen()
{
    for (int i = 0; i < 8; ++i) {
        const QByteArray folder = m_root + "/d" + QByteArray::number(i);
        makeFolder(folder);
        makeFile(folder + "/old", 10);
    }
    const FixedReaders readers(ReadConcurrency::most); // so that the folders are read ahead
    RecordingPorts ports;
    ports.onYield = [&](int number) {
        if (number != 1)
            return;
        for (int i = 0; i < 8; ++i) {
            const QByteArray folder = m_root + "/d" + QByteArray::number(i);
            QVERIFY(::unlink(folder + "/old") == 0);
            makeFile(folder + "/new", 20);
        }
    };
    QVERIFY(search(ports).isEmpty());
    QCOMPARE(ports.rows.size(), 8);
    for (const QByteArray &row : ports.rows)
        QVERIFY2(row.endsWith("/new"), row.constData());
}

void ReadQueueTest::criterionThatComesToMatchFindsTheRest_data()
{
    QTest::addColumn<int>("readers");
    QTest::addColumn<bool>("remote");
    QTest::newRow("walk alone") << 1 << false;
    QTest::newRow("read ahead") << int(ReadConcurrency::most) << false;
    QTest::newRow("share") << int(ReadConcurrency::most) << true;
}

void ReadQueueTest::criterionThatComesToMatchFindsTheRest()
{
    QFETCH(int, readers);
    QFETCH(bool, remote);
    // While nothing can match, folders are read without their sizes; once the
    // criterion can match, the sizes of the folders read so must be queried.
    makeTree(m_root, 2, 3, 700);
    const SizeCriterion criterion{SizeMode::Between, "Bytes", "1000", "3000"};
    QStringList expected;
    expectedWalk(m_root, expected, makeSizeTest(criterion, QLocale::c()));
    const FixedReaders fixed(readers, remote);
    RecordingPorts ports;
    ports.current = {SizeMode::None, "Bytes", "", ""};
    constexpr int changeAt = 3; // a yield between folders, after some were read ahead
    ports.onYield = [&](int number) {
        if (number == changeAt)
            ports.current = criterion;
    };
    QVERIFY(search(ports).isEmpty());
    const auto afterChange = [](const QStringList &events) {
        qsizetype at = -1;
        for (int yields = 0; yields < changeAt; ++yields)
            at = events.indexOf(QStringLiteral("yield"), at + 1);
        return events.mid(at);
    };
    const QStringList before = ports.events.mid(0, ports.events.size() - afterChange(ports.events).size());
    QVERIFY(!before.join('\n').contains(QStringLiteral("row ")));
    QCOMPARE(afterChange(ports.events), afterChange(expected));
}

void ReadQueueTest::noDescriptorOutlivesTheWalk_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("oneHead");
    QTest::newRow("finished") << "finished" << false;
    QTest::newRow("stopped") << "stopped" << false;
    QTest::newRow("failed") << "failed" << false;
    // The sweep holds folders far ahead of the walk.
    QTest::newRow("stopped while sweeping") << "stopped" << true;
}

void ReadQueueTest::noDescriptorOutlivesTheWalk()
{
    QFETCH(QString, ending);
    QFETCH(bool, oneHead);
    makeTree(m_root, 3, 5, 4);
    const qsizetype before = openDescriptors();
    const FixedReaders readers(oneHead ? 1 : ReadConcurrency::most, false, oneHead ? Disk::OneHead : Disk::AsMeasured); // all of them busy when it ends
    RecordingPorts ports;
    if (ending == "stopped")
        ports.stopAtYield = 20;
    try {
        if (ending == "failed") {
            // Set while the walk runs, so the helper is busy when it fails.
            ports.onProgress = [&](const QString &text) {
                if (text.endsWith("/d2/d1"))
                    ports.current.boundText = "ten";
            };
        }
        search(ports);
        QVERIFY(ending != "failed");
    } catch (const Failure &) {
        QCOMPARE(ending, QStringLiteral("failed"));
    }
    // A worker may still be ending a read the walk dropped: it lets go as it ends.
    QTRY_COMPARE_WITH_TIMEOUT(openDescriptors(), before, 120000);
}

void ReadQueueTest::descriptorsStayBounded_data()
{
    QTest::addColumn<bool>("oneHead");
    QTest::addColumn<int>("descriptorLimit");
    QTest::newRow("readers at once") << false << 0;
    // The sweep holds as many as the process may open, less what others need.
    QTest::newRow("sweep, few descriptors") << true << 600;
}

void ReadQueueTest::descriptorsStayBounded()
{
    QFETCH(bool, oneHead);
    QFETCH(int, descriptorLimit);
    // Far more levels than frames keep their descriptor, each level a folder
    // that keeps its own while read ahead, for the sub-folder below it.
    makeChainWithSiblings(m_root, 150);
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit limit = saved;
    if (descriptorLimit > 0)
        limit.rlim_cur = rlim_t(descriptorLimit);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &saved); });
    const FixedReaders readers(oneHead ? 1 : ReadConcurrency::most, false, oneHead ? Disk::OneHead : Disk::AsMeasured);
    const OpenedFolder opened = openFolder(m_root);
    const qsizetype before = openDescriptors();
    qsizetype most = 0;
    RecordingPorts ports;
    ports.othersRunInYield = false; // so that the read-ahead runs on
    const qsizetype bound = qsizetype(FolderWalk::descriptorsAtMost());
    ports.onYield = [&](int number) {
        // Where the bound is within the chain's reach, the walk waits at its
        // first yield while the read-ahead runs on: it must stop at the bound.
        if (number == 1 && descriptorLimit > 0)
            (void)QTest::qWaitFor([&] { return openDescriptors() - before > bound; }, 2000);
        most = std::max(most, openDescriptors() - before);
    };
    QVERIFY(SearchFolder(opened, true, ports, ports, ports, ports).isEmpty());
    QVERIFY2(most <= bound, QByteArray::number(most).constData());
}

void ReadQueueTest::folderTooLargeToHoldIsReadByTheWalk()
{
    // Long names fill a listing soon: this one is larger than a folder read
    // ahead may grow, so the helper gives it up and the walk reads it whole.
    makeFolder(m_root + "/a");
    makeFolder(m_root + "/large");
    const QByteArray stem(240, 'n');
    const int count = int(listingBytesAtMost / (stem.size() + 8 + sizeof(FileSize))) + 100;
    for (int i = 0; i < count; ++i)
        makeFile(m_root + "/large/" + stem + QByteArray::number(i), i % 3000);
    QStringList expected;
    const SizeCriterion criterion{SizeMode::Between, "Bytes", "1000", "2000"};
    expectedWalk(m_root, expected, makeSizeTest(criterion, QLocale::c()));
    const FixedReaders readers(ReadConcurrency::most);
    RecordingPorts ports;
    ports.current = criterion;
    ports.othersRunInYield = false;
    QVERIFY(search(ports).isEmpty());
    QCOMPARE(ports.events, expected);
}

void ReadQueueTest::filesInInodeOrder_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("stop"); // the pace says to stop at its first offer
    // Sorted in runs that are then merged: around the end of a run, and several.
    QTest::newRow("one") << 1 << false;
    QTest::newRow("one run") << 16384 << false;
    QTest::newRow("a run and one") << 16385 << false;
    QTest::newRow("runs, merged") << 70001 << false;
    QTest::newRow("stopped") << 70001 << true;
}

void ReadQueueTest::filesInInodeOrder()
{
    QFETCH(int, files);
    QFETCH(bool, stop);
    struct Pace : ReadPace
    {
        bool stop = false;
        bool offerYield() override { return !(m_stopped = stop); }
    } pace;
    pace.stop = stop;
    FolderListing listing;
    listing.fileAt.resize(std::size_t(files));
    std::mt19937_64 random{std::uint64_t(files)};
    for (int i = 0; i < files; ++i)
        listing.fileInodes.push_back(random() % std::uint64_t(4 * files) + 1); // some shared, as hard links do
    const std::vector<std::uint32_t> order = inodeOrder(listing, &pace);
    // Every file once, whatever the pace said; in inode order unless it said to stop.
    std::vector<std::uint32_t> each = order;
    std::sort(each.begin(), each.end());
    for (std::uint32_t i = 0; i < std::uint32_t(files); ++i)
        QCOMPARE(each[i], i);
    const auto byInode = [&](std::uint32_t a, std::uint32_t b) { return listing.fileInodes[a] < listing.fileInodes[b]; };
    QCOMPARE(std::is_sorted(order.begin(), order.end(), byInode), !stop);
}

void ReadQueueTest::handlersRunInsideALargeFolder_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("helpers");
    QTest::addColumn<bool>("diskInPlay"); // workers list, the walk queries sizes
    QTest::newRow("stop, walk alone") << "stop" << 1 << false;
    QTest::newRow("stop, with workers") << "stop" << ReadConcurrency::most << false;
    QTest::newRow("stop, disk in play") << "stop" << 4 << true;
    QTest::newRow("no option on") << "none" << 1 << false;
    QTest::newRow("no option on, with workers") << "none" << ReadConcurrency::most << false;
    QTest::newRow("locale") << "locale" << 1 << false;
}

void ReadQueueTest::handlersRunInsideALargeFolder()
{
    QFETCH(QString, change);
    QFETCH(int, helpers);
    QFETCH(bool, diskInPlay);
    // One folder far larger than the work between two yields, and a sub-folder after it.
    makeFolder(m_root + "/big");
    for (int i = 0; i < 3000; ++i)
        makeFile(m_root + "/big/f" + QByteArray::number(i), 200 + i % 100);
    makeFolder(m_root + "/big/after");
    makeFile(m_root + "/big/after/last", 250);
    QStringList plain;
    expectedWalk(m_root + "/big", plain, makeSizeTest({SizeMode::GreaterThan, "Bytes", "100", ""}, QLocale::c()));
    const FixedReaders fixed(helpers, false, diskInPlay ? Disk::Waits : Disk::AsMeasured);
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    RecordingPorts ports;
    ports.current = {SizeMode::GreaterThan, "Bytes", "100,5", ""};
    qsizetype rowsAtChange = -1;
    ports.onYieldInFolder = [&](int) {
        if (rowsAtChange >= 0 || ports.rows.size() < 100)
            return; // once, well inside the folder's files
        rowsAtChange = ports.rows.size();
        if (change == "stop")
            ports.stopInFolder = true;
        else if (change == "none")
            ports.current.mode = SizeMode::None;
        else
            QLocale::setDefault(QLocale::c()); // where "100,5" is no number
    };
    bool failed = false;
    try {
        const OpenedFolder opened = openFolder(m_root + "/big");
        SearchFolder(opened, true, ports, ports, ports, ports);
    } catch (const Failure &) {
        failed = true;
    }
    QLocale::setDefault(saved);
    // How many yields came before the change depends on who read the sizes
    // (the walk or its helpers), so only the one at the change is certain.
    QVERIFY(ports.inFolderYields >= 1);
    QVERIFY2(rowsAtChange > 0 && rowsAtChange < 3000, QByteArray::number(rowsAtChange).constData());
    // What came before the handler is the plain walk's; from the next file on, the change holds.
    QCOMPARE(ports.events.mid(0, rowsAtChange + 1), plain.mid(0, rowsAtChange + 1));
    QCOMPARE(failed, change == "locale");
    QCOMPARE(ports.rows.size(), rowsAtChange);
    const bool entered = ports.events.contains("Searching " + QFile::decodeName(m_root + "/big/after"));
    QCOMPARE(entered, change == "none");   // only a stop ends the walk there
}

QTEST_GUILESS_MAIN(ReadQueueTest)
#include "ReadQueueTest.moc"
