// The exact byte range shown for the criterion, at the edges where units round.
#include "engine/SizeRange.h"
#include "WindowFixture.h"

#include <QGroupBox>
#include <QtTest>

class MatchingSizesTipTest final : public QObject
{
    Q_OBJECT

private slots:
    // A US English locale makes the expected tips use comma separators, and it lets "1,000" be
    // read as one thousand.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void tipNamesTheExactRange_data();
    void tipNamesTheExactRange();
};

void MatchingSizesTipTest::tipNamesTheExactRange_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("tip");
    const auto row = [](const char *name, int option, const char *bound, const char *unit, const char *upper,
                        const char *tip) {
        QTest::newRow(name) << option << QString(bound) << QString(unit) << QString(upper) << QString(tip);
    };
    // 1 MB is 1024 × 1024 = 1,048,576 bytes, and a whole megabyte names one exact size.
    row("= 1 MB", 4, "1", "MB", "", "Matches files of exactly 1,048,576 bytes");
    row("= 1.5 MB", 4, "1.5", "MB", "", "Matches files of exactly 1,572,864 bytes");
    // 1.2 MB is 1,258,291.2 bytes, which no whole byte count equals.
    row("= 1.2 MB", 4, "1.2", "MB", "", "Matches no file");
    // A size equals n KB when it rounds to n, with halves going to the even number. 4,608 bytes is
    // 4.5 KB and belongs to 4, and 5,632 is 5.5 and belongs to 6, so 5 KB loses both ends.
    row("= 4 KB", 4, "4", "KB", "", "Matches files of 3,584 to 4,608 bytes");
    row("= 5 KB", 4, "5", "KB", "", "Matches files of 4,609 to 5,631 bytes");
    row("= 6 KB", 4, "6", "KB", "", "Matches files of 5,632 to 6,656 bytes");
    // 512 bytes is 0.5 KB, which rounds to 0 and so is below 1; 513 bytes rounds to 1 and is not.
    row("< 1 KB", 3, "1", "KB", "", "Matches files of 0 to 512 bytes");
    row("< 0 Bytes", 3, "0", "Bytes", "", "Matches no file");
    row("1 to 2 MB", 1, "1", "MB", "2", "Matches files of 1,048,576 to 2,097,152 bytes");
    row("5 to 10 KB", 1, "5", "KB", "10", "Matches files of 4,609 to 10,240 bytes");
    row("5 to 4.9 KB", 1, "5", "KB", "4.9", "Matches files of 4,609 to 5,017 bytes");
    row("5 to 4.9 MB", 1, "5", "MB", "4.9", "Matches no file");
    row("> 0 Bytes", 2, "0", "Bytes", "", "Matches files of 1 byte or more");
    // Greater-than compares exact bytes, not rounded ones. 0.5 KB is 512 bytes, so 513 is the
    // first size that matches.
    row("> 0.5 KB", 2, "0.5", "KB", "", "Matches files of 513 bytes or more");
    row("> 1 MB", 2, "1", "MB", "", "Matches files of 1,048,577 bytes or more");
    row("> 1,000 Bytes", 2, "1,000", "Bytes", "", "Matches files of 1,001 bytes or more");
    row("> 1 GB", 2, "1", "GB", "", "Matches files of 1,073,741,825 bytes or more");
    row("> 1e19 Bytes", 2, "1e19", "Bytes", "", "Matches no file");
    row("not a number", 2, "lots", "KB", "", "\"lots\" is not a number");
}

void MatchingSizesTipTest::tipNamesTheExactRange()
{
    QFETCH(int, option);
    QFETCH(QString, bound);
    QFETCH(QString, unit);
    QFETCH(QString, upper);
    QFETCH(QString, tip);
    // The option numbers 1 to 4 index panelModes from 0.
    const SizeMode mode = panelModes.at(option - 1);
    WindowFixture w;
    w.choose(mode, bound, unit, upper);
    QCOMPARE(w.window.criterionFrame()->toolTip(), tip);
    // Only the chosen option carries the tip; every other option's tip is empty.
    for (SizeMode other : panelModes)
        QCOMPARE(w.window.criterion().option(other)->toolTip(), other == mode ? tip : QString());

    // The ends agree with the test every file goes through.
    const SizeTest test = makeSizeTest({mode, unit, bound, upper}, QLocale());
    // When there is no range, the edge checks are skipped.
    if (const std::optional<SizeRange> range = matchingSizes(test)) {
        QVERIFY(test.matches(range->first) && test.matches(range->last));
        // Each end must be tight: the size just outside it fails the test. This is not tried past
        // 0 or largestFileSize, where there is nothing outside.
        QVERIFY(range->first == 0 || !test.matches(range->first - 1));
        QVERIFY(range->last == largestFileSize || !test.matches(range->last + 1));
    }
}

QTEST_MAIN(MatchingSizesTipTest)
#include "MatchingSizesTipTest.moc"
