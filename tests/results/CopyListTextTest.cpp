/*
 * Checks how CopyListText turns a checkable two-column ReportListModel into clipboard text. Only
 * checked rows are copied. Each cell but the last is padded with blanks to the widest cell of its
 * column across all rows, checked or not. Cells are joined by a TAB and lines end in CRLF. Each
 * test fills a fresh list through fill, calls CopyListText with a yield callback and compares the
 * optional result; the last two tests count yields or change the list from inside one.
 */
#include "results/CopyListText.h"
#include "results/ReportListModel.h"

#include <QTest>

namespace {
// One row to append: its path bytes, its size in KB, and whether its box is ticked.
struct Row
{
    QByteArray path;
    std::uint64_t kilobytes;
    bool checked;
};

// Sizes are passed in bytes with the KB unit, so kilobytes 300 shows as "300 KB"; count() right
// after the append is the new row's 1-based position.
void fill(ReportListModel &list, const QList<Row> &rows)
{
    for (const Row &row : rows) {
        list.appendRow(row.path, row.kilobytes * 1024, SizeUnit::KB);
        list.setChecked(list.count(), row.checked);
    }
}

QString blanks(int n)
{
    return QString(n, u' ');
}
}

class CopyListTextTest final : public QObject
{
    Q_OBJECT

private slots:
    void linesArePaddedToTheWidestCellOfAnyRow_data();
    void linesArePaddedToTheWidestCellOfAnyRow();
    void emptyListLeavesTheClipboardAlone();
    void widthsCountUtf16CodeUnits();
    void cellsLongerThanASixteenBitWidthAreCopied();
    void oneColumnListTrimsItsOnlyCell();
    void yieldsOncePerCellMeasuredAndPerRowAndCellCopied();
    void rowsRemovedDuringYieldsAreSkippedWithoutFailure();
};

void CopyListTextTest::linesArePaddedToTheWidestCellOfAnyRow_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("expected");
    const QString kb1 = QStringLiteral("1 KB"), kb300 = QStringLiteral("300 KB");
    // The widest path, 15 units, is in the unchecked row, yet it still sets the width: the 8-unit
    // C:\a.txt gets 7 blanks and the 10-unit C:\x\c.txt gets 5. The size column is last, so "1 KB"
    // is not padded to "300 KB".
    QTest::newRow("longest path unchecked")
        << QList<Row>{{"C:\\a.txt", 1, true}, {"C:\\longer\\b.txt", 12, false}, {"C:\\x\\c.txt", 300, true}}
        << "C:\\a.txt" + blanks(7) + "\t" + kb1 + "\r\n" + "C:\\x\\c.txt" + blanks(5) + "\t" + kb300 + "\r\n";
    QTest::newRow("all checked, longest gets no blanks")
        << QList<Row>{{"/a", 1, true}, {"/bbbb", 300, true}}
        << "/a" + blanks(3) + "\t1 KB\r\n/bbbb\t300 KB\r\n";
    // With rows present but none checked, the result is still a value, an empty string, unlike the
    // empty list below.
    QTest::newRow("none checked") << QList<Row>{{"/a", 1, false}, {"/b", 2, false}} << QString();
    // The checked cell's own trailing blanks are dropped, and it is padded to the 7 units of
    // /bbbbbb, so 5 blanks come before the TAB.
    QTest::newRow("path with trailing blanks keeps its padding before the TAB")
        << QList<Row>{{"/a  ", 1, true}, {"/bbbbbb", 1, false}} << "/a" + blanks(5) + "\t1 KB\r\n";
}

void CopyListTextTest::linesArePaddedToTheWidestCellOfAnyRow()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QString, expected);
    // true gives the rows check boxes; the folder-list test shows that false gives none.
    ReportListModel list({"Results", "Size"}, true);
    fill(list, rows);
    const std::optional<QString> text = CopyListText(list, [] {});
    QVERIFY(text.has_value());
    QCOMPARE(*text, expected);
}

void CopyListTextTest::emptyListLeavesTheClipboardAlone()
{
    ReportListModel list({"Results", "Size"}, true);
    // A list with no rows gives std::nullopt rather than an empty string, which the test name ties
    // to leaving the clipboard untouched.
    QVERIFY(!CopyListText(list, [] {}).has_value());
}

// "é" is two bytes but one code unit, "𝄞" four bytes but two code units.
void CopyListTextTest::widthsCountUtf16CodeUnits()
{
    ReportListModel list({"Results", "Size"}, true);
    fill(list, {{"/caf\xc3\xa9", 1, true}, {"/\xf0\x9d\x84\x9e", 1, true}, {"/ab\xe9", 1, true}});
    const QString text = CopyListText(list, [] {}).value();
    const QStringList lines = text.split("\r\n");
    // Three CRLF-terminated lines split into four parts, the last of them empty.
    QCOMPARE(lines.size(), 4);
    // /café is the widest cell at 5 code units, so it gets no blanks.
    QCOMPARE(lines[0], QStringLiteral("/caf\u00e9\t1 KB"));
    // One slash plus a two-unit character is 3 units, so 2 blanks bring it to width 5.
    QCOMPARE(lines[1], QStringLiteral("/\U0001D11E") + blanks(2) + "\t1 KB");
    // The third row's TAB must also land at index 5, so its cell is padded to the same shared
    // width.
    QCOMPARE(lines[2].indexOf(u'\t'), 5);
}

void CopyListTextTest::cellsLongerThanASixteenBitWidthAreCopied()
{
    ReportListModel list({"Results", "Size"}, true);
    // A 40001-character path, more than 32767, the largest signed 16-bit value; being unchecked,
    // it only sets the width.
    const QByteArray longPath = "/" + QByteArray(40000, 'x');
    fill(list, {{longPath, 1, false}, {"/short", 2, true}});
    const QString text = CopyListText(list, [] {}).value();
    // /short is 6 characters, so 39995 blanks pad it to the long path's width.
    QCOMPARE(text, "/short" + blanks(40001 - 6) + "\t2 KB\r\n");
}

void CopyListTextTest::oneColumnListTrimsItsOnlyCell()
{
    // In a one-column list the only cell is also the last, so it is trimmed and gets neither
    // padding nor a TAB.
    ReportListModel folders({"Folder(s)"}, true);
    folders.appendRow("/home/a  ");
    folders.appendRow("/srv/longer");
    folders.setChecked(1, true);
    folders.setChecked(2, true);
    QCOMPARE(CopyListText(folders, [] {}).value(), QString("/home/a\r\n/srv/longer\r\n"));
}

void CopyListTextTest::yieldsOncePerCellMeasuredAndPerRowAndCellCopied()
{
    ReportListModel list({"Results", "Size"}, true);
    fill(list, {{"/a", 1, true}, {"/b", 1, false}, {"/c", 1, true}});
    int yields = 0;
    CopyListText(list, [&] { ++yields; });
    // 3 rows × 2 columns measured, 3 rows walked, 2 checked rows × 2 cells copied.
    QCOMPARE(yields, 6 + 3 + 4);
}

void CopyListTextTest::rowsRemovedDuringYieldsAreSkippedWithoutFailure()
{
    ReportListModel list({"Results", "Size"}, true);
    fill(list, {{"/a", 1, true}, {"/b", 1, true}, {"/c", 1, true}, {"/d", 1, true}});
    int yields = 0;
    // Measuring takes yields 1 to 8. In the walk, /a takes 9 for its row and 10 and 11 for its
    // cells, so yield 12 comes as the walk moves on.
    const auto yield = [&] {
        // In the row walk, once /a is copied: remove /a and /c, add /e.
        if (++yields == 8 + 4) {
            list.removePositions({1, 3});
            list.appendRow("/e", 1024, SizeUnit::KB);
            list.setChecked(list.count(), true);
        }
    };
    // /c, removed mid-walk, is skipped, and /e, added mid-walk, is not copied. Every path is 2
    // wide, so no blanks appear.
    QCOMPARE(CopyListText(list, yield).value(), QString("/a\t1 KB\r\n/b\t1 KB\r\n/d\t1 KB\r\n"));
}

QTEST_GUILESS_MAIN(CopyListTextTest)
#include "CopyListTextTest.moc"
