// How many read at once is found by trying, over stretches of the walk. Fed
// the rates a disk would give, the choice must settle on the fastest number
// that gains enough, whatever the disk says of itself and however the first
// trial of a number came out. Whether reads seek is told by the disk's own
// counts, which a moment's stall or many reads queued at once must not sway.
#include "engine/DeviceReadTime.h"
#include "engine/ReadConcurrency.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <cmath>
#include <sys/sysmacros.h>
#include <utility>

class ReadConcurrencyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ReadConcurrency::fix(0); } // whatever DUNMARROW_READERS says
    void settlesOnTheFastest_data();
    void settlesOnTheFastest();
    void tellsAHeadThatSeeks_data();
    void tellsAHeadThatSeeks();
};

void ReadConcurrencyTest::settlesOnTheFastest_data()
{
    QTest::addColumn<bool>("saysOneHead");
    QTest::addColumn<int>("readsSeek"); // by the disk's own counts: 1 yes, 0 no, -1 not known
    QTest::addColumn<double>("gainPerDoubling"); // reads a second with twice the readers, as a multiple
    QTest::addColumn<double>("firstAtEight"); // the first stretch with eight readers, as a multiple of its rate
    QTest::addColumn<int>("expected");
    // Seconds a lone reader swept first, ending reads ten times as fast (far
    // ahead of the walk, in the disk's order), before the disk was told not
    // to seek after all.
    QTest::addColumn<double>("sweptFirst");
    // One reader's rate as a multiple of what the gain would give it: where
    // reads seek, a lone reader sweeps up the disk in its own order.
    QTest::addColumn<double>("atOne");
    // From this stretch on, the first with eight readers stalls (0: none).
    QTest::addColumn<int>("stallFrom");
    // How far a stretch's rate strays either way, as a part of it: parts of
    // a tree differ, and a stretch runs into one.
    QTest::addColumn<double>("noise");

    // A disk that serves many reads at once, its first stretch with eight
    // readers unlucky (a large folder, a busy processor): eight are tried again.
    QTest::newRow("more gain, first try of eight unlucky") << false << -1 << 1.5 << 0.55 << 8 << 0.0 << 1.0 << 0 << 0.0;
    // A virtual disk may say it spins: its read times outweigh that.
    QTest::newRow("says one head, reads do not seek") << true << 0 << 1.1 << 1.0 << 8 << 0.0 << 1.0 << 0 << 0.0;
    QTest::newRow("says many heads, reads seek") << false << 1 << 1.1 << 1.0 << 1 << 0.0 << 1.0 << 0 << 0.0;
    QTest::newRow("more readers lose") << false << 0 << 0.8 << 1.0 << 1 << 0.0 << 1.0 << 0 << 0.0;
    // A moment's stall of the host made the disk look like one head: how
    // fast the sweep went says nothing of one reader in the walk's order.
    QTest::newRow("swept during a stall") << false << 0 << 1.5 << 1.0 << 8 << 2.0 << 1.0 << 0 << 0.0;
    // A drive that orders the reads queued to it: more readers in the walk's
    // order gain, yet the sweep beats them all, and two readers are the slowest.
    QTest::newRow("sweep beyond the slowest") << false << 1 << 1.3 << 1.0 << 1 << 0.0 << 2.5 << 0 << 0.0;
    // Eight ran into a large folder long after it was found the fastest: it
    // is tried again soon, not once four has run as many stretches as it had.
    QTest::newRow("a stall at eight once settled there") << false << 0 << 1.3 << 1.0 << 8 << 0.0 << 1.0 << 150 << 0.0;
    // Where reads do not seek, a stretch that ran into a slow part of the
    // tree must not send the walk to fewer readers, each a fifth slower.
    QTest::newRow("no head, rates that stray") << true << 0 << 1.2 << 1.0 << 8 << 0.0 << 1.0 << 0 << 0.3;
}

void ReadConcurrencyTest::settlesOnTheFastest()
{
    QFETCH(bool, saysOneHead);
    QFETCH(int, readsSeek);
    QFETCH(double, gainPerDoubling);
    QFETCH(double, firstAtEight);
    QFETCH(int, expected);
    QFETCH(double, sweptFirst);
    QFETCH(double, atOne);
    QFETCH(int, stallFrom);
    QFETCH(double, noise);
    ReadConcurrency concurrency(2);
    concurrency.diskSeeks(saysOneHead); // what the disk says of itself, until its read times tell
    concurrency.readsWait(true);
    auto now = ReadConcurrency::Clock::time_point() + std::chrono::hours(1);
    if (sweptFirst > 0) {
        concurrency.diskSeeks(true);
        concurrency.settle(1);
        concurrency.note(0, now);
        now += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(sweptFirst));
        concurrency.note(std::size_t(10000 * sweptFirst), now);
    }
    if (readsSeek >= 0)
        concurrency.diskSeeks(readsSeek == 1);
    constexpr auto stretch = std::chrono::milliseconds(100);
    constexpr int stretches = 300, judged = 100;
    concurrency.note(0, now); // the first stretch begins
    bool eightTried = false, stalled = stallFrom == 0;
    int atExpected = 0, earlyAtOne = 0;
    for (int i = 0; i < stretches; ++i) {
        const int limit = concurrency.limit();
        double rate = 1000 * std::pow(gainPerDoubling, std::bit_width(unsigned(limit)) - 1);
        if (limit == 8 && !std::exchange(eightTried, true))
            rate *= firstAtEight;
        if (limit == 8 && i >= stallFrom && !std::exchange(stalled, true))
            rate *= 0.02;
        rate *= limit == 1 ? atOne : 1.0;
        rate *= 1 + noise * (double((i * 7919) % 13) / 6 - 1); // the same strays every run
        now += stretch;
        concurrency.note(std::size_t(rate * std::chrono::duration<double>(stretch).count()), now);
        atExpected += i >= stretches - judged && limit == expected ? 1 : 0;
        earlyAtOne += i < 20 && limit == 1 ? 1 : 0;
    }
    if (sweptFirst > 0) // one stretch to find that one reader is the slowest, not a dozen
        QVERIFY2(earlyAtOne <= 2, QByteArray::number(earlyAtOne).constData());
    // Numbers next to the best are still tried now and then.
    QVERIFY2(atExpected >= judged * 3 / 4, QByteArray::number(atExpected).constData());
}

void ReadConcurrencyTest::tellsAHeadThatSeeks_data()
{
    // Per stretch of the disk's counts, the milliseconds it was busy per
    // request; negative: taken while a lone reader swept, and not kept.
    QTest::addColumn<QList<double>>("busyPerRequest");
    QTest::addColumn<double>("queued"); // requests in flight at once: what each read waits grows with them
    QTest::addColumn<bool>("seeks");

    QTest::newRow("a virtual disk whose host stalls once") << QList<double>{0.2, 0.2, 0.2, 18, 0.2, 0.3} << 1.0 << false;
    QTest::newRow("many reads queued at once") << QList<double>{0.2, 0.3, 0.2} << 16.0 << false;
    QTest::newRow("a head, one read from its cache") << QList<double>{6, 7, 0.1, 5} << 1.0 << true;
    QTest::newRow("a head swept across") << QList<double>{6, 7, -0.5, -0.5, -0.5, 6} << 1.0 << true;
}

void ReadConcurrencyTest::tellsAHeadThatSeeks()
{
    QFETCH(QList<double>, busyPerRequest);
    QFETCH(double, queued);
    QFETCH(bool, seeks);
    QTemporaryDir folder;
    const QString counts = folder.filePath(QStringLiteral("stat"));
    const auto writeCounts = [&](long long reads, long long busy) {
        QFile file(counts);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Reads, merged, sectors, time reading; writes likewise; in flight, time busy, time queued.
        const auto waited = static_cast<long long>(double(busy) * queued);
        file.write(QString::asprintf("%lld 0 %lld %lld 0 0 0 0 0 %lld %lld\n", reads, 8 * reads, waited, busy, waited).toLatin1());
    };
    DeviceReadTime readTime(makedev(8, 0), QFile::encodeName(counts).toStdString());
    auto now = DeviceReadTime::Clock::time_point() + std::chrono::hours(1);
    writeCounts(0, 0);
    QVERIFY(!readTime.sample(true, now)); // the first counts only start the figures
    long long reads = 0, busy = 0;
    for (const double figure : busyPerRequest) {
        reads += 100;
        busy += static_cast<long long>(std::abs(figure) * 100);
        writeCounts(reads, busy);
        now += std::chrono::milliseconds(100);
        readTime.sample(figure >= 0, now);
        QCOMPARE(readTime.perRequest() >= 2.0, seeks);
    }
}

QTEST_GUILESS_MAIN(ReadConcurrencyTest)
#include "ReadConcurrencyTest.moc"
