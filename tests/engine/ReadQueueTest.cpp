// Every read of the walk goes through a queue whose workers also read ahead.
// Whatever the tree's shape and however many readers finish in whatever
// order, what the ports see must be exactly the plain walk's; changes made
// while other code ran at a yield must be seen; descriptors stay within their
// bound, and none outlives the walk and its workers however it ends; a share
// that stops answering holds neither the walk nor a Stop; and readers are
// added only when they raise the walk's rate.
#include "base/Failure.h"
#include "engine/FolderWalk.h"
#include "engine/MountTable.h"
#include "engine/ReadConcurrency.h"
#include "engine/ReadQueue.h"
#include "engine/SearchFolder.h"
#include "PlainWalk.h"
#include "RecordingPorts.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QSemaphore>
#include <map>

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

/// Fixes the number of reads in flight while it lives, whatever is measured.
class FixedHelpers final
{
public:
    explicit FixedHelpers(int helpers) { ReadConcurrency::fix(helpers); }
    ~FixedHelpers() { ReadConcurrency::fix(0); }
    FixedHelpers(const FixedHelpers &) = delete;
    FixedHelpers &operator=(const FixedHelpers &) = delete;
};

/// Counts the requests workers finished, so that a test can wait until the
/// folders it needs were read ahead; cleared when it goes, after every worker ended.
class FinishedReads final
{
public:
    FinishedReads()
    {
        ReadQueue::setWorkerHook([this](bool finished) {
            if (finished)
                m_finished.release();
        });
    }
    ~FinishedReads()
    {
        ReadQueue::awaitAllWorkersEnded();
        ReadQueue::setWorkerHook({});
    }
    FinishedReads(const FinishedReads &) = delete;
    FinishedReads &operator=(const FinishedReads &) = delete;
    void await(int count) { m_finished.acquire(count); }

private:
    QSemaphore m_finished;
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
    void noDescriptorOutlivesTheWalk_data();
    void noDescriptorOutlivesTheWalk();
    void descriptorsStayBounded();
    void folderTooLargeToHoldIsReadByTheWalk();
    void handlersRunInsideALargeFolder_data();
    void handlersRunInsideALargeFolder();
    void aShareThatStopsAnsweringHoldsNothing_data();
    void aShareThatStopsAnsweringHoldsNothing();
    void readersAreAddedOnlyWhenTheyRaiseTheRate_data();
    void readersAreAddedOnlyWhenTheyRaiseTheRate();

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
    QTest::newRow("large folders") << 1 << 3 << 400;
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
    for (int round = 0; round < 4; ++round) { // the threads' timing differs from run to run
        // As many helpers as reads waiting on a disk would bring: they finish in any order.
        const FixedHelpers helpers(round < 2 ? 0 : ReadConcurrency::most);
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
    const FixedHelpers helpers(ReadConcurrency::most);
    FinishedReads reads;
    RecordingPorts ports;
    ports.onYield = [&](int number) {
        if (number != 1)
            return;
        reads.await(8); // every folder was read ahead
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

void ReadQueueTest::noDescriptorOutlivesTheWalk_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("finished") << "finished";
    QTest::newRow("stopped") << "stopped";
    QTest::newRow("failed") << "failed";
}

void ReadQueueTest::noDescriptorOutlivesTheWalk()
{
    QFETCH(QString, ending);
    makeTree(m_root, 3, 5, 4);
    const qsizetype before = openDescriptors();
    const FixedHelpers helpers(ReadConcurrency::most); // all of them busy when it ends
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
    ReadQueue::awaitAllWorkersEnded();
    QCOMPARE(openDescriptors(), before);
}

void ReadQueueTest::descriptorsStayBounded()
{
    // Far more levels than frames keep their descriptor, each level a folder
    // that keeps its own while read ahead, for the sub-folder below it.
    makeChainWithSiblings(m_root, 150);
    const FixedHelpers helpers(ReadConcurrency::most);
    const OpenedFolder opened = openFolder(m_root);
    const qsizetype before = openDescriptors();
    qsizetype most = 0;
    RecordingPorts ports;
    ports.othersRunInYield = false; // so that the read-ahead runs on
    ports.onYield = [&](int) { most = std::max(most, openDescriptors() - before); };
    QVERIFY(SearchFolder(opened, true, ports, ports, ports, ports).isEmpty());
    QVERIFY2(most <= qsizetype(FolderWalk::descriptorsAtMost), QByteArray::number(most).constData());
}

void ReadQueueTest::folderTooLargeToHoldIsReadByTheWalk()
{
    // Long names fill a listing soon: this one is larger than a folder read
    // ahead may grow, so the helper gives it up and the walk reads it whole.
    makeFolder(m_root + "/a");
    makeFolder(m_root + "/large");
    const QByteArray stem(240, 'n');
    const int count = int(ReadQueue::listingBytesAtMost / (stem.size() + 8 + sizeof(FileSize))) + 100;
    for (int i = 0; i < count; ++i)
        makeFile(m_root + "/large/" + stem + QByteArray::number(i), i % 3000);
    QStringList expected;
    const SizeCriterion criterion{SizeMode::Between, "Bytes", "1000", "2000"};
    expectedWalk(m_root, expected, makeSizeTest(criterion, QLocale::c()));
    const FixedHelpers helpers(ReadConcurrency::most);
    FinishedReads reads;
    RecordingPorts ports;
    ports.current = criterion;
    ports.othersRunInYield = false;
    ports.onYield = [&](int number) {
        if (number == 1)
            reads.await(2); // both folders were read ahead, the large one given up
    };
    QVERIFY(search(ports).isEmpty());
    QCOMPARE(ports.events, expected);
}

void ReadQueueTest::handlersRunInsideALargeFolder_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("helpers");
    QTest::newRow("stop, walk alone") << "stop" << 0;
    QTest::newRow("stop, with helpers") << "stop" << ReadConcurrency::most;
    QTest::newRow("no option on") << "none" << 0;
    QTest::newRow("no option on, with helpers") << "none" << ReadConcurrency::most;
    QTest::newRow("locale") << "locale" << 0;
}

void ReadQueueTest::handlersRunInsideALargeFolder()
{
    QFETCH(QString, change);
    QFETCH(int, helpers);
    // One folder far larger than the work between two yields, and a sub-folder after it.
    makeFolder(m_root + "/big");
    for (int i = 0; i < 3000; ++i)
        makeFile(m_root + "/big/f" + QByteArray::number(i), 200 + i % 100);
    makeFolder(m_root + "/big/after");
    makeFile(m_root + "/big/after/last", 250);
    QStringList plain;
    expectedWalk(m_root + "/big", plain, makeSizeTest({SizeMode::GreaterThan, "Bytes", "100", ""}, QLocale::c()));
    const FixedHelpers fixed(helpers);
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
    QVERIFY(ports.inFolderYields > 1);
    QVERIFY2(rowsAtChange > 0 && rowsAtChange < 3000, QByteArray::number(rowsAtChange).constData());
    // What came before the handler is the plain walk's; from the next file on, the change holds.
    QCOMPARE(ports.events.mid(0, rowsAtChange + 1), plain.mid(0, rowsAtChange + 1));
    QCOMPARE(failed, change == "locale");
    QCOMPARE(ports.rows.size(), rowsAtChange);
    const bool entered = ports.events.contains("Searching " + QFile::decodeName(m_root + "/big/after"));
    QCOMPARE(entered, change == "none");   // only a stop ends the walk there
}

void ReadQueueTest::aShareThatStopsAnsweringHoldsNothing_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("stopped while it does not answer") << true;
    QTest::newRow("it answers again") << false;
}

void ReadQueueTest::aShareThatStopsAnsweringHoldsNothing()
{
    // Every mount counts as a share here, and the workers hang in their first
    // call until let go: the walk must make no call of its own and keep
    // yielding, a Stop must end it at once, and once the share answers
    // again, everything asked must happen.
    QFETCH(bool, stop);
    makeTree(m_root, 2, 3, 2);
    QStringList expected;
    const SizeCriterion criterion{SizeMode::Between, "Bytes", "1000", "3000"};
    expectedWalk(m_root, expected, makeSizeTest(criterion, QLocale::c()));
    const qsizetype before = openDescriptors();
    QSemaphore answering;
    ReadQueue::setWorkerHook([&](bool finished) {
        if (!finished) {
            answering.acquire();
            answering.release();
        }
    });
    treatMountsAsRemote(true);
    RecordingPorts ports;
    ports.current = criterion;
    ports.onYieldInFolder = [&](int number) {
        if (number != 5)
            return;
        if (stop)
            ports.stopInFolder = true;
        else
            answering.release();
    };
    const std::optional<OpenedFolder> opened = openFolderAside(m_root, ports);
    if (stop) {
        QVERIFY(!opened); // a folder-list entry on such a share is left at the Stop too
        const OpenedFolder direct = openFolder(m_root);
        QVERIFY(SearchFolder(direct, true, ports, ports, ports, ports).isEmpty());
        QCOMPARE(ports.events, QStringList{expected.first()});
        answering.release();
    } else {
        QVERIFY(opened);
        QVERIFY(SearchFolder(*opened, true, ports, ports, ports, ports).isEmpty());
        QCOMPARE(ports.events, expected);
    }
    ReadQueue::awaitAllWorkersEnded();
    treatMountsAsRemote(false);
    ReadQueue::setWorkerHook({});
    QCOMPARE(openDescriptors(), before + (opened ? 1 : 0));
}

void ReadQueueTest::readersAreAddedOnlyWhenTheyRaiseTheRate_data()
{
    // Entries per second the walk would handle with 1 to 8 reads in flight.
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<double>>("rates");
    QTest::addColumn<int>("settled");
    const QList<double> oneHead{1000, 700, 600, 550, 500, 480, 460, 450}; // more reads, more seeks
    QTest::newRow("one head") << 1 << oneHead << 1;
    QTest::newRow("one head, guessed wrong") << 8 << oneHead << 1;
    QTest::newRow("solid state, guessed wrong") << 1 << QList<double>{1000, 1900, 2700, 3400, 4000, 4600, 5200, 5800} << 8;
    QTest::newRow("share, four answer together") << 8 << QList<double>{1000, 2000, 3000, 4000, 4000, 4000, 4000, 4000} << 4;
    QTest::newRow("warm cache, two processors") << 2 << QList<double>{6000, 10000, 10000, 9800, 9700, 9600, 9500, 9400} << 2;
}

void ReadQueueTest::readersAreAddedOnlyWhenTheyRaiseTheRate()
{
    QFETCH(int, start);
    QFETCH(QList<double>, rates);
    QFETCH(int, settled);
    ReadConcurrency concurrency(start);
    ReadConcurrency::Clock::time_point now{};
    const auto step = std::chrono::milliseconds(50);
    std::map<int, int> held; // windows spent at each limit, once settled
    for (int i = 0; i < 2000; ++i) {
        now += step;
        concurrency.note(std::size_t(rates[concurrency.limit() - 1] * 0.05), 8, now);
        if (i >= 1000)
            ++held[concurrency.limit()];
    }
    const auto most = std::max_element(held.begin(), held.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    QCOMPARE(most->first, settled);
    QVERIFY2(most->second > 800, QByteArray::number(most->second).constData()); // trials are short and rare
}

QTEST_GUILESS_MAIN(ReadQueueTest)
#include "ReadQueueTest.moc"
