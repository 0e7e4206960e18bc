/*
 * Checks the size rules through tables of named rows: how sizes are written for a unit and locale,
 * how a size rounds to whole units, and which sizes a criterion matches at its edges. Further
 * tables cover how bound texts are read in a locale, when a criterion can match nothing, and how a
 * cached test follows changes to the criterion and the default locale. Each data function lists
 * rows, and its test function fetches one row and makes a single comparison. As the rows' numbers
 * show, KB, MB and GB are 1024, 1048576 and 1073741824 bytes.
 */
#include "engine/SizeCompare.h"
#include "engine/SizeTest.h"
#include "engine/SizeText.h"

#include <QTest>

// The enums travel through QTest data columns, which needs them declared as metatypes.
Q_DECLARE_METATYPE(SizeUnit)
Q_DECLARE_METATYPE(SizeMode)

class SizeRulesTest final : public QObject
{
    Q_OBJECT

private slots:
    void sizeTextFollowsPatternAndLocale_data();
    void sizeTextFollowsPatternAndLocale();
    void wholeUnitSizeRoundsHalfToEven_data();
    void wholeUnitSizeRoundsHalfToEven();
    void criterionBoundaries_data();
    void criterionBoundaries();
    void boundTextsFollowTheLocale_data();
    void boundTextsFollowTheLocale();
    void unusableCriterionMatchesNothingWithoutFailure_data();
    void unusableCriterionMatchesNothingWithoutFailure();
    void cacheFollowsChangedTextsAndLocale();
};

void SizeRulesTest::sizeTextFollowsPatternAndLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<SizeUnit>("unit");
    QTest::addColumn<QString>("expected");
    const qulonglong MiB = 1048576, GiB = 1073741824;
    // Bytes are shown whole and ungrouped, and KB whole and grouped. MB and GB get up to two
    // decimals with trailing zeros dropped; a zero whole part is left out, and the decimal mark
    // stays even with no digit after it. Example: 5243 bytes is 0.0050001 MB, which rounds to .01;
    // 5242 is 0.0049992 MB, which rounds to .00 and so shows a bare mark.
    const struct { const char *name; qulonglong bytes; SizeUnit unit; const char *en; const char *de; } rows[] = {
        {"bytes are ungrouped", 3221225472ULL, SizeUnit::Bytes, "3221225472 Bytes", "3221225472 Bytes"},
        {"empty file in bytes", 0, SizeUnit::Bytes, "0 Bytes", "0 Bytes"},
        {"under half a KB is empty", 511, SizeUnit::KB, " KB", " KB"},
        {"half a KB rounds away from zero", 512, SizeUnit::KB, "1 KB", "1 KB"},
        {"KB grouped", 1536000, SizeUnit::KB, "1,500 KB", "1.500 KB"},
        {"KB millions", 1024ULL * 1234567, SizeUnit::KB, "1,234,567 KB", "1.234.567 KB"},
        {"whole MB keeps its decimal mark", 2 * MiB, SizeUnit::MB, "2. MB", "2, MB"},
        {"empty file in MB", 0, SizeUnit::MB, ". MB", ", MB"},
        {"largest size that shows no MB digit", 5242, SizeUnit::MB, ". MB", ", MB"},
        {"smallest size that shows .01 MB", 5243, SizeUnit::MB, ".01 MB", ",01 MB"},
        {"one and a half MB", 1572864, SizeUnit::MB, "1.5 MB", "1,5 MB"},
        {"exact half hundredth rounds up", 131072, SizeUnit::MB, ".13 MB", ",13 MB"},
        {"hundredths carry into the whole part", MiB * 2 - 1, SizeUnit::MB, "2. MB", "2, MB"},
        {"GB grouped with fraction", 1234 * GiB + GiB / 4, SizeUnit::GB, "1,234.25 GB", "1.234,25 GB"},
        {"beyond 4 GiB in MB", 5 * GiB + 3 * MiB / 4, SizeUnit::MB, "5,120.75 MB", "5.120,75 MB"},
        {"largest file size", 0x7fffffffffffffffULL, SizeUnit::GB, "8,589,934,592. GB", "8.589.934.592, GB"},
    };
    for (const auto &row : rows) {
        // Each table row becomes two test rows, one for en_US and one for de_DE.
        QTest::newRow(QByteArray("en: ").append(row.name).constData()) << "en_US" << row.bytes << row.unit << row.en;
        QTest::newRow(QByteArray("de: ").append(row.name).constData()) << "de_DE" << row.bytes << row.unit << row.de;
    }
    // The C locale also groups thousands with a comma.
    QTest::newRow("C locale groups with a comma") << "C" << 1536000ULL << SizeUnit::KB << "1,500 KB";
}

void SizeRulesTest::sizeTextFollowsPatternAndLocale()
{
    QFETCH(QString, locale);
    QFETCH(qulonglong, bytes);
    QFETCH(SizeUnit, unit);
    QFETCH(QString, expected);
    QCOMPARE(sizeText(bytes, unit, QLocale(locale)), expected);
}

void SizeRulesTest::wholeUnitSizeRoundsHalfToEven_data()
{
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<SizeUnit>("unit");
    QTest::addColumn<qulonglong>("expected");
    // Exact halves go to the even neighbour: 4608 bytes is 4.5 KB and gives 4, while 5632 is 5.5
    // KB and gives 6; one byte past the half, 4609, rounds up. The displayed KB text differs,
    // because there 512 bytes is written as 1.
    QTest::newRow("4.5 KB goes to 4") << 4608ULL << SizeUnit::KB << 4ULL;
    QTest::newRow("just above 4.5 KB") << 4609ULL << SizeUnit::KB << 5ULL;
    QTest::newRow("5.5 KB goes to 6") << 5632ULL << SizeUnit::KB << 6ULL;
    QTest::newRow("0.5 KB goes to 0") << 512ULL << SizeUnit::KB << 0ULL;
    QTest::newRow("bytes are themselves") << 3221225473ULL << SizeUnit::Bytes << 3221225473ULL;
    QTest::newRow("2.5 GB goes to 2") << 2684354560ULL << SizeUnit::GB << 2ULL;
    QTest::newRow("3.5 GB goes to 4") << 3758096384ULL << SizeUnit::GB << 4ULL;
}

void SizeRulesTest::wholeUnitSizeRoundsHalfToEven()
{
    QFETCH(qulonglong, bytes);
    QFETCH(SizeUnit, unit);
    QFETCH(qulonglong, expected);
    QCOMPARE(wholeUnitSize(bytes, unit), expected);
}

void SizeRulesTest::criterionBoundaries_data()
{
    QTest::addColumn<SizeMode>("mode");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<bool>("matches");
    const auto eq = SizeMode::EqualTo, lt = SizeMode::LessThan, gt = SizeMode::GreaterThan, bw = SizeMode::Between;
    // As the rows expect, KB sizes are compared after rounding to whole KB half to even, so = 5 KB
    // takes 4609 through 5631 bytes. Bytes, MB and GB rows compare exact bytes against bound times
    // unit, so = 1.5 MB takes only 1572864. Between includes both ends. With reversed bounds, MB
    // and GB match nothing, while 4813 bytes (about 4.7 KB, rounding to 5) still passes in KB.
    const struct { const char *name; SizeMode mode; const char *unit, *lower, *upper; qulonglong bytes; bool matches; } rows[] = {
        {"= 1 MB exact", eq, "MB", "1", "", 1048576, true},
        {"= 1 MB one byte more", eq, "MB", "1", "", 1048577, false},
        {"= 1.5 MB exact", eq, "MB", "1.5", "", 1572864, true},
        {"= 1.5 MB one byte less", eq, "MB", "1.5", "", 1572863, false},
        {"= 5 KB lowest", eq, "KB", "5", "", 4609, true},
        {"= 5 KB 4.5 rounds to 4", eq, "KB", "5", "", 4608, false},
        {"= 5 KB highest", eq, "KB", "5", "", 5631, true},
        {"= 5 KB 5.5 rounds to 6", eq, "KB", "5", "", 5632, false},
        {"= 6 KB lowest", eq, "KB", "6", "", 5632, true},
        {"= 6 KB highest", eq, "KB", "6", "", 6656, true},
        {"= 6 KB 6.5 rounds to 6, 6657 to 7", eq, "KB", "6", "", 6657, false},
        {"< 1 KB half a KB", lt, "KB", "1", "", 512, true},
        {"< 1 KB above half", lt, "KB", "1", "", 513, false},
        {"< 1 KB empty", lt, "KB", "1", "", 0, true},
        {"between 1 and 2 MB lower end", bw, "MB", "1", "2", 1048576, true},
        {"between 1 and 2 MB upper end", bw, "MB", "1", "2", 2097152, true},
        {"between 1 and 2 MB past the end", bw, "MB", "1", "2", 2097153, false},
        {"between 5 and 10 KB rounded lower", bw, "KB", "5", "10", 4609, true},
        {"between 5 and 10 KB exact upper", bw, "KB", "5", "10", 10240, true},
        {"between 5 and 10 KB above exact upper", bw, "KB", "5", "10", 10241, false},
        {"between 5 and 4.9 KB still matches", bw, "KB", "5", "4.9", 4813, true},
        {"between 5 and 4.9 MB matches nothing", bw, "MB", "5", "4.9", 5 * 1048576ULL, false},
        {"between 5 and 4.9 GB matches nothing", bw, "GB", "5", "4.9", 5 * 1073741824ULL, false},
        {"between bytes inclusive", bw, "Bytes", "10", "10", 10, true},
        {"> 0 Bytes excludes empty", gt, "Bytes", "0", "", 0, false},
        {"> 0 Bytes includes one byte", gt, "Bytes", "0", "", 1, true},
        {"> 3 GiB in bytes, whole number", gt, "Bytes", "3221225471", "", 3221225472ULL, true},
        {"= 3 GiB in bytes", eq, "Bytes", "3221225472", "", 3221225472ULL, true},
        {"> 4 GB over 4 GiB", gt, "GB", "4", "", 4294967297ULL, true},
        {"= 4 GB exactly 4 GiB", eq, "GB", "4", "", 4294967296ULL, true},
        {"> 4.5 Bytes fractional bound", gt, "Bytes", "4.5", "", 5, true},
        {"< 4.5 Bytes fractional bound", lt, "Bytes", "4.5", "", 4, true},
        {"> -1 Bytes negative bound", gt, "Bytes", "-1", "", 0, true},
        {"< 1e30 Bytes huge bound", lt, "Bytes", "1e30", "", 0x7fffffffffffffffULL, true},
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << row.mode << row.unit << row.lower << row.upper << row.bytes << row.matches;
}

void SizeRulesTest::criterionBoundaries()
{
    QFETCH(SizeMode, mode);
    QFETCH(QString, unit);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(qulonglong, bytes);
    QFETCH(bool, matches);
    // Every row must give a ready test, so a wrong match cannot hide behind a bound that failed to
    // parse.
    const SizeTest test = makeSizeTest({mode, unit, lower, upper}, QLocale::c());
    QCOMPARE(test.state, SizeTest::State::Ready);
    QCOMPARE(test.matches(bytes), matches);
}

void SizeRulesTest::boundTextsFollowTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("badBound");
    // badBound is the text that failed to parse; an empty lower bound makes the test fail with an
    // empty badBound.
    QTest::newRow("German decimal comma") << "de_DE" << "1,5" << "2" << true << "";
    QTest::newRow("blanks around the number") << "C" << " 1.5\t" << "2" << true << "";
    QTest::newRow("comma is no decimal mark in C") << "C" << "1,5" << "2" << false << "1,5";
    QTest::newRow("empty lower bound") << "C" << "" << "2" << false << "";
    QTest::newRow("upper bound converted too") << "C" << "1" << "two" << false << "two";
    QTest::newRow("nan is no number") << "C" << "nan" << "2" << false << "nan";
    QTest::newRow("infinity is no size") << "C" << "inf" << "2" << false << "inf";
}

void SizeRulesTest::boundTextsFollowTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(bool, ready);
    QFETCH(QString, badBound);
    // Between 1.5 and 2 MB; when the test is ready, 1572864 bytes, exactly the lower end, must
    // match.
    const SizeTest test = makeSizeTest({SizeMode::Between, "MB", lower, upper}, QLocale(locale));
    QCOMPARE(test.state, ready ? SizeTest::State::Ready : SizeTest::State::BadBound);
    QCOMPARE(test.badBound, badBound);
    if (ready)
        QVERIFY(test.matches(1572864));
}

void SizeRulesTest::unusableCriterionMatchesNothingWithoutFailure_data()
{
    QTest::addColumn<SizeMode>("mode");
    QTest::addColumn<QString>("unit");
    // Mode None, or a unit text that is not exactly KB in case and spacing, gives a test that
    // matches nothing.
    QTest::newRow("no option on") << SizeMode::None << "KB";
    QTest::newRow("unit in other case") << SizeMode::GreaterThan << "kb";
    QTest::newRow("unit with a blank") << SizeMode::GreaterThan << "KB ";
    QTest::newRow("empty unit") << SizeMode::EqualTo << "";
}

void SizeRulesTest::unusableCriterionMatchesNothingWithoutFailure()
{
    QFETCH(SizeMode, mode);
    QFETCH(QString, unit);
    // A bad bound must not matter when no file can match anyway.
    QCOMPARE(makeSizeTest({mode, unit, "not a number", ""}, QLocale::c()).state, SizeTest::State::NoMatch);
}

void SizeRulesTest::cacheFollowsChangedTextsAndLocale()
{
    // Keeps the default locale so the last line can restore it for later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    SizeTestCache cache;
    // Each setDefault in this test is followed by noteLocale, telling the cache that the locale
    // may have changed.
    cache.noteLocale();
    SizeCriterion criterion{SizeMode::EqualTo, "MB", "1.5", ""};
    // In C, 1.5 is read with a dot as the decimal mark.
    QVERIFY(cache.testFor(criterion).matches(1572864));
    criterion.boundText = "1";
    // Changing boundText alone must give a fresh test, now for 1 MB.
    QVERIFY(cache.testFor(criterion).matches(1048576));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    cache.noteLocale();
    criterion.boundText = "1.000";   // "." groups in German: this is a thousand
    QVERIFY(cache.testFor(criterion).matches(1000 * 1048576ULL));
    criterion.boundText = "1,5";
    // In German the comma is the decimal mark, so this is 1.5 MB.
    QVERIFY(cache.testFor(criterion).matches(1572864));
    QLocale::setDefault(QLocale::c());
    cache.noteLocale();
    // Back in C, the same 1,5 no longer parses, so the test read under German must not be reused.
    QCOMPARE(cache.testFor(criterion).state, SizeTest::State::BadBound);
    QLocale::setDefault(saved);
}

QTEST_GUILESS_MAIN(SizeRulesTest)
#include "SizeRulesTest.moc"
