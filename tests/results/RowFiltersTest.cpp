/*
 * Tests the two row filters that drop result rows whose path does or does not contain a text, and
 * the PathMatcher they rely on. Each data row fills a two-column ReportListModel with byte paths
 * and applies one filter. It then compares the surviving path texts, read back in order by
 * textsOf. Further tests check that check marks travel with their rows, that a large scattered
 * removal reaches views as one signal, and that PathMatcher folds case exactly as QString::toLower
 * does.
 */
#include "results/PathMatcher.h"
#include "results/ReportListModel.h"
#include "results/RowFilters.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Collects each row's path text in order; rows are numbered from 1 here, so the loop runs from 1
// through count() inclusive.
QByteArrayList textsOf(const ReportListModel &list)
{
    QByteArrayList texts;
    for (qsizetype i = 1; i <= list.count(); ++i)
        texts.append(list.textBytes(i));
    return texts;
}
}

class RowFiltersTest final : public QObject
{
    Q_OBJECT

private slots:
    void filtersKeepTheRightRows_data();
    void filtersKeepTheRightRows();
    void checkStatePlaysNoPart();
    void manyRemovalsAreOneNotification();
    void matcherFoldsCaseLikeQString_data();
    void matcherFoldsCaseLikeQString();
};

void RowFiltersTest::filtersKeepTheRightRows_data()
{
    // Each row lists the paths to load and the text to filter by. It says whether rows containing
    // the text (true) or lacking it (false) are removed, and which paths should remain.
    QTest::addColumn<QByteArrayList>("paths");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("containing");
    QTest::addColumn<QByteArrayList>("remaining");

    const QByteArrayList notes{"/a/notes.txt", "/Txt/b.doc", "/a/b.doc"};
    // TXT meets both .txt and the Txt folder whatever the case, so only /a/b.doc survives.
    QTest::newRow("case ignored") << notes << "TXT" << true << QByteArrayList{"/a/b.doc"};
    QTest::newRow("case ignored, not containing") << notes << "TXT" << false
                                                   << QByteArrayList{"/a/notes.txt", "/Txt/b.doc"};
    // Every row's size text ends in KB here; only the path counts.
    QTest::newRow("size column never searched") << notes << "KB" << true << notes;
    QTest::newRow("size column never searched, not containing") << notes << "KB" << false
                                                                << QByteArrayList{};
    // The asterisk is matched as a plain character; no path holds *.txt, so nothing is removed.
    QTest::newRow("no wildcards") << notes << "*.txt" << true << notes;
    // Only /new folder/a.txt holds new followed by a blank, so it alone goes.
    QTest::newRow("trailing blank counts") << QByteArrayList{"/new folder/a.txt", "/new/a.txt"} << "new "
                                           << true << QByteArrayList{"/new/a.txt"};
    QTest::newRow("leading blank counts") << QByteArrayList{"/my file", "/my_file"} << " file" << false
                                          << QByteArrayList{"/my file"};
    // Three neighbouring rows and one lone row go at once; the survivors keep their order.
    QTest::newRow("adjacent matches keep order")
        << QByteArrayList{"/k1", "/x1", "/x2", "/x3", "/k2", "/x4", "/k3"} << "/X" << true
        << QByteArrayList{"/k1", "/k2", "/k3"};
    QTest::newRow("every row contains it") << notes << "/" << false << notes;
    QTest::newRow("no row contains it") << notes << "zzz" << false << QByteArrayList{};
    QTest::newRow("empty list") << QByteArrayList{} << "a" << true << QByteArrayList{};
    // The non-ASCII bytes before MENU must not stop the case-free match of menu.
    QTest::newRow("non-ASCII path, ASCII text")
        << QByteArrayList{"/Caf\xc3\xa9/MENU.txt", "/b"} << "menu" << true << QByteArrayList{"/b"};
    // The text folds to the same letters as the first path's non-ASCII folder name, so only the
    // ASCII path remains.
    QTest::newRow("non-ASCII text folds case")
        << QByteArrayList{"/\xc3\x89t\xc3\xa9/a", "/ete/a"} << QStringLiteral("\u00e9T\u00c9") << true
        << QByteArrayList{"/ete/a"};
    QTest::newRow("non-ASCII text, ASCII paths") << QByteArrayList{"/ete"} << QStringLiteral("\u00e9")
                                                 << false << QByteArrayList{};
    // U+212A KELVIN SIGN lower-cases to k: it matches as QString::toLower says.
    QTest::newRow("Kelvin sign lower-cases to k") << QByteArrayList{"/kb", "/x"} << QStringLiteral("\u212a")
                                                  << true << QByteArrayList{"/x"};
    // Matching works on the bytes: the byte that is not UTF-8 comes after caf, so both paths
    // contain CAF and both go.
    QTest::newRow("bytes that are not UTF-8") << QByteArrayList{"/caf\xe9/x", "/cafe/x"} << "CAF" << true
                                              << QByteArrayList{};
}

void RowFiltersTest::filtersKeepTheRightRows()
{
    QFETCH(QByteArrayList, paths);
    QFETCH(QString, text);
    QFETCH(bool, containing);
    QFETCH(QByteArrayList, remaining);
    ReportListModel list({"Results", "Size"}, true);
    for (const QByteArray &path : paths)
        list.appendRow(path, 5 * 1024, SizeUnit::KB);
    if (containing)
        RemoveRowsContaining(list, text);
    else
        RemoveRowsNotContaining(list, text);
    QCOMPARE(textsOf(list), remaining);
}

// Rows 1 and 2 are checked, then /a.log goes. /b.txt, checked as old row 2, becomes row 1 and
// stays checked. /d.txt, moved from row 4 to row 2, stays unchecked.
void RowFiltersTest::checkStatePlaysNoPart()
{
    ReportListModel list({"Results", "Size"}, true);
    for (const QByteArray path : {"/a.log", "/b.txt", "/c.log", "/d.txt"})
        list.appendRow(path, 1, SizeUnit::Bytes);
    list.setChecked(1, true);
    list.setChecked(2, true);
    RemoveRowsContaining(list, "log");
    QCOMPARE(textsOf(list), (QByteArrayList{"/b.txt", "/d.txt"}));
    QVERIFY(list.checked(1));
    QVERIFY(!list.checked(2));
}

// Every other row, 500 of the 1000, is removed; the model must announce that as one rowsRemoved or
// one modelReset, not one signal per row.
void RowFiltersTest::manyRemovalsAreOneNotification()
{
    ReportListModel list({"Results", "Size"}, true);
    for (int i = 0; i < 1000; ++i)
        list.appendRow("/f" + QByteArray::number(i) + (i % 2 ? ".odd" : ".even"), 1, SizeUnit::Bytes);
    // Flushing before the spies attach keeps whatever the appends still had pending out of the
    // count.
    list.flush();
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    RemoveRowsNotContaining(list, ".ODD");
    QCOMPARE(list.count(), 500);
    QCOMPARE(removed.count() + reset.count(), 1);
    // rowCount, which views see, must agree with the model's own count.
    QCOMPARE(list.rowCount(), 500);
}

void RowFiltersTest::matcherFoldsCaseLikeQString_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << "/Some/Path/README.md" << "readme";
    QTest::newRow("Latin") << QStringLiteral("/\u00c0\u00c9/\u00d6l") << QStringLiteral("\u00e9/\u00f6");
    QTest::newRow("Greek") << QStringLiteral("/\u03a3\u039f\u03a6\u0399\u0391") << QStringLiteral("\u03c3\u03bf");
    QTest::newRow("Cyrillic") << QStringLiteral("/\u0414\u043e\u043a") << QStringLiteral("\u0434\u041e");
    QTest::newRow("dotted capital I") << QStringLiteral("/\u0130stanbul") << QStringLiteral("i");
    QTest::newRow("no match") << "/abc" << "abd";
}

// The fast ASCII path and the decoding path agree with QString's own folding.
void RowFiltersTest::matcherFoldsCaseLikeQString()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    PathMatcher matcher(text);
    // The path reaches the matcher as UTF-8 bytes, the form rows keep it in.
    QCOMPARE(matcher.matches(path.toUtf8()), path.toLower().contains(text.toLower()));
}

QTEST_GUILESS_MAIN(RowFiltersTest)
#include "RowFiltersTest.moc"
