/*
 * Exercises ReportListModel, a Qt item model whose rows are addressed by 1-based positions while
 * views see 0-based rows. Appended rows are held back from the views until flush() or an operation
 * that publishes them first, so count() can run ahead of rowCount(). The tests cover bounds checks
 * that throw Failure and leave the list unchanged, and the signals sent for insertion, removal,
 * ticking and header changes. They also cover row ids that outlive shifting positions, byte-exact
 * path storage across compaction, and the roles views read. Most lists use the checkable
 * two-column form; the last two tests use a single-column folder list.
 */
#include "base/Failure.h"
#include "results/ReportListModel.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Paths as the rows' exact bytes.
QByteArrayList textsOf(const ReportListModel &list)
{
    // Positions run from 1 to count(), so this reads every row the list holds, whether published
    // or not.
    QByteArrayList texts;
    for (qsizetype i = 1; i <= list.count(); ++i)
        texts.append(list.textBytes(i));
    return texts;
}

void appendAll(ReportListModel &list, const QByteArrayList &texts)
{
    // Each row gets 2048 bytes shown in KB; flush() hands all of them to the views, so rowCount()
    // matches count().
    for (const QByteArray &text : texts)
        list.appendRow(text, 2048, SizeUnit::KB);
    list.flush();
}
}

class ReportListModelTest final : public QObject
{
    Q_OBJECT

private slots:
    void removingAPositionMovesLaterRowsUp();
    void positionsOutsideTheListFail_data();
    void positionsOutsideTheListFail();
    void appendedRowsReachTheViewsInOneInsertionOnFlush();
    void removalPublishesPendingRowsFirst();
    void removePositionsNotifiesOnce_data();
    void removePositionsNotifiesOnce();
    void removePositionsRejectsBadListsWithoutChange_data();
    void removePositionsRejectsBadListsWithoutChange();
    void idsFollowRowsThroughRemovals();
    void bytesSurviveCompaction();
    void nonUtf8NamesKeepTheirBytes();
    void rolesGiveTextAndRawValues();
    void viewChecksTheBox();
    void rangesCheckWithOneChangePerRun_data();
    void rangesCheckWithOneChangePerRun();
    void folderListHasNoBoxesAndNoSubItems();
    void headerTextChangesAndIsAnnounced();
};

void ReportListModelTest::removingAPositionMovesLaterRowsUp()
{
    ReportListModel list({"Results", "Size"}, true);
    appendAll(list, {"A", "B", "C"});
    // Position 2 is B, so C moves up to position 2.
    list.removeAt(2);
    QCOMPARE(textsOf(list), (QByteArrayList{"A", "C"}));
    QCOMPARE(list.rowCount(), 2);
}

void ReportListModelTest::positionsOutsideTheListFail_data()
{
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<QString>("description");
    // Valid positions are 1 to count(); the description names the bad position and the row count.
    QTest::newRow("one past the end") << qsizetype(4) << "Invalid list position 4 of 3";
    QTest::newRow("zero") << qsizetype(0) << "Invalid list position 0 of 3";
    QTest::newRow("negative") << qsizetype(-1) << "Invalid list position -1 of 3";
}

void ReportListModelTest::positionsOutsideTheListFail()
{
    QFETCH(qsizetype, position);
    QFETCH(QString, description);
    ReportListModel list({"Results", "Size"}, true);
    appendAll(list, {"A", "B", "C"});
    // Runs a single call and returns the Failure description, or a marker text when nothing is
    // thrown.
    const auto failsWith = [&](auto &&read) {
        try {
            read();
        } catch (const Failure &failure) {
            return failure.description();
        }
        return QStringLiteral("no failure");
    };
    QCOMPARE(failsWith([&] { list.text(position); }), description);
    QCOMPARE(failsWith([&] { list.checked(position); }), description);
    QCOMPARE(failsWith([&] { list.subItem(position, 1); }), description);
    QCOMPARE(failsWith([&] { list.removeAt(position); }), description);
    // None of the failing calls, removeAt included, removed a row.
    QCOMPARE(list.count(), 3);
}

void ReportListModelTest::appendedRowsReachTheViewsInOneInsertionOnFlush()
{
    ReportListModel list({"Results", "Size"}, true);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    list.appendRow("/a", 1, SizeUnit::Bytes);
    list.appendRow("/b", 2, SizeUnit::Bytes);
    list.appendRow("/c", 3, SizeUnit::Bytes);
    // count() sees the three rows at once, while the views see none until flush().
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(inserted.count(), 0);

    list.flush();
    QCOMPARE(inserted.count(), 1);
    // A single rowsInserted covers rows 0 to 2; its arguments are parent, first and last.
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);
    QCOMPARE(list.rowCount(), 3);
    // A second flush with nothing pending sends no signal.
    list.flush();
    QCOMPARE(inserted.count(), 1);
}

void ReportListModelTest::removalPublishesPendingRowsFirst()
{
    ReportListModel list({"Results", "Size"}, true);
    appendAll(list, {"A", "B"});
    list.appendRow("C", 1, SizeUnit::Bytes);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    // Removing unflushed row 3 first publishes it in one rowsInserted, then removes 0-based row 2.
    list.removeAt(3);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 2);
    QCOMPARE(list.rowCount(), 2);
}

void ReportListModelTest::removePositionsNotifiesOnce_data()
{
    QTest::addColumn<std::vector<qsizetype>>("positions");
    QTest::addColumn<QByteArrayList>("remaining");
    QTest::addColumn<int>("removals");
    QTest::addColumn<int>("resets");
    // Adjacent positions form one run and give one rowsRemoved, and removing every row is also one
    // run. Scattered positions give a single modelReset instead, and an empty list sends nothing.
    QTest::newRow("adjacent") << std::vector<qsizetype>{2, 3, 4} << QByteArrayList{"A", "E"} << 1 << 0;
    QTest::newRow("scattered") << std::vector<qsizetype>{1, 3, 5} << QByteArrayList{"B", "D"} << 0 << 1;
    QTest::newRow("all") << std::vector<qsizetype>{1, 2, 3, 4, 5} << QByteArrayList{} << 1 << 0;
    QTest::newRow("none") << std::vector<qsizetype>{} << QByteArrayList{"A", "B", "C", "D", "E"} << 0 << 0;
}

void ReportListModelTest::removePositionsNotifiesOnce()
{
    QFETCH(std::vector<qsizetype>, positions);
    QFETCH(QByteArrayList, remaining);
    QFETCH(int, removals);
    QFETCH(int, resets);
    ReportListModel list({"Results", "Size"}, true);
    appendAll(list, {"A", "B", "C", "D", "E"});
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    list.removePositions(positions);
    QCOMPARE(textsOf(list), remaining);
    QCOMPARE(removed.count(), removals);
    QCOMPARE(reset.count(), resets);
    QCOMPARE(list.rowCount(), int(remaining.size()));
}

void ReportListModelTest::removePositionsRejectsBadListsWithoutChange_data()
{
    QTest::addColumn<std::vector<qsizetype>>("positions");
    // Positions must be in range and strictly rising; any violation throws before a row is
    // removed.
    QTest::newRow("past the end") << std::vector<qsizetype>{1, 4};
    QTest::newRow("falling") << std::vector<qsizetype>{3, 1};
    QTest::newRow("repeated") << std::vector<qsizetype>{2, 2};
}

void ReportListModelTest::removePositionsRejectsBadListsWithoutChange()
{
    QFETCH(std::vector<qsizetype>, positions);
    ReportListModel list({"Results", "Size"}, true);
    appendAll(list, {"A", "B", "C"});
    QVERIFY_THROWS_EXCEPTION(Failure, list.removePositions(positions));
    QCOMPARE(textsOf(list), (QByteArrayList{"A", "B", "C"}));
}

void ReportListModelTest::idsFollowRowsThroughRemovals()
{
    ReportListModel list({"Results", "Size"}, true);
    appendAll(list, {"A", "B", "C", "D", "E"});
    // Ids stay fixed per row, while positions shift on removal.
    const std::uint64_t idOfB = list.rowId(2);
    const std::uint64_t idOfD = list.rowId(4);
    const std::uint64_t idOfE = list.rowId(5);
    list.removePositions({1, 3});
    // After A and C are removed, B is at 1 and D at 2; positionAfter gives the position that
    // follows B's.
    QCOMPARE(list.positionOf(idOfB), 1);
    QCOMPARE(list.positionOf(idOfD), 2);
    QCOMPARE(list.positionAfter(idOfB), 2);
    list.removeAt(2);
    // positionOf gives 0 for an id that is no longer in the list, and E has moved up to 2.
    QCOMPARE(list.positionOf(idOfD), 0);
    QCOMPARE(list.positionOf(idOfE), 2);
    list.appendRow("F", 1, SizeUnit::Bytes);
    // A new row gets an id above every earlier one.
    QVERIFY(list.rowId(3) > idOfE);
    list.removeAll();
    QCOMPARE(list.positionOf(idOfB), 0);
    list.appendRow("G", 1, SizeUnit::Bytes);
    // removeAll does not restart ids, and id 0 matches no row here.
    QVERIFY(list.rowId(1) > idOfE);
    QCOMPARE(list.positionOf(0), 0);
}

// Enough removed bytes to trigger compactions, one row at a time and in bulk.
void ReportListModelTest::bytesSurviveCompaction()
{
    ReportListModel list({"Results", "Size"}, true);
    QByteArrayList expected;
    // 20000 paths of roughly 40 bytes each; rows with i % 3 == 0 are the ones removed below.
    for (int i = 0; i < 20000; ++i) {
        const QByteArray path = "/data/some/longer/folder/name/file-" + QByteArray::number(i) + ".bin";
        list.appendRow(path, quint64(i), SizeUnit::Bytes);
        if (i % 3 != 0)
            expected.append(path);
    }
    std::vector<qsizetype> everyThird;
    // Positions 1, 4, 7 and so on hold rows 0, 3, 6 and so on, which are the ones with i % 3 == 0.
    for (qsizetype position = 1; position <= list.count(); position += 3)
        everyThird.push_back(position);
    list.removePositions(everyThird);
    QCOMPARE(textsOf(list), expected);
    while (list.count() > 10) {
        // Position count()/2 is 1-based, so the matching list index is one less; with 11 rows,
        // position 5 is index 4.
        list.removeAt(list.count() / 2);
        expected.removeAt(expected.size() / 2 - 1);
    }
    QCOMPARE(textsOf(list), expected);
    // subItem's column 1 is the model's column 1, the size text, and it must still agree with the
    // view data after compaction.
    QCOMPARE(list.subItem(1, 1), list.data(list.index(0, 1), Qt::DisplayRole).toString());
}

void ReportListModelTest::nonUtf8NamesKeepTheirBytes()
{
    ReportListModel list({"Results", "Size"}, true);
    // The first name's bytes are not valid UTF-8; the second is valid UTF-8.
    const QByteArray latin1Name("/tmp/caf\xe9.txt");
    const QByteArray utf8Name("/tmp/caf\xc3\xa9.txt");
    appendAll(list, {latin1Name, utf8Name});
    // The stored bytes come back unchanged, both through textBytes and through UserRole on column
    // 0.
    QCOMPARE(list.textBytes(1), latin1Name);
    QCOMPARE(list.data(list.index(0, 0), Qt::UserRole).toByteArray(), latin1Name);
    // Only the readable ends of this display text are pinned; the middle depends on how the
    // invalid bytes are converted.
    QVERIFY(list.text(1).startsWith("/tmp/caf"));
    QVERIFY(list.text(1).endsWith(".txt"));
    QCOMPARE(list.text(2), QStringLiteral("/tmp/caf\u00e9.txt"));
}

void ReportListModelTest::rolesGiveTextAndRawValues()
{
    ReportListModel list({"Results", "Size"}, true);
    list.appendRow("/a/b.txt", 3072, SizeUnit::KB);
    list.flush();
    QCOMPARE(list.data(list.index(0, 0), Qt::DisplayRole).toString(), "/a/b.txt");
    // Column 1's display text equals subItem(1, 1) and is shown in KB, while its UserRole gives
    // the raw byte count.
    QCOMPARE(list.data(list.index(0, 1), Qt::DisplayRole).toString(), list.subItem(1, 1));
    QVERIFY(list.subItem(1, 1).endsWith(" KB"));
    QCOMPARE(list.data(list.index(0, 1), Qt::UserRole).toULongLong(), 3072u);
    // Only column 0 has a box; column 1 gives no check state.
    QCOMPARE(list.data(list.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(!list.data(list.index(0, 1), Qt::CheckStateRole).isValid());
}

void ReportListModelTest::viewChecksTheBox()
{
    ReportListModel list({"Results", "Size"}, true);
    appendAll(list, {"A", "B"});
    QVERIFY(list.flags(list.index(1, 0)).testFlag(Qt::ItemIsUserCheckable));
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    // View row 1 is list position 2, and a single dataChanged is sent.
    QVERIFY(list.setData(list.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(!list.checked(1));
    QVERIFY(list.checked(2));
    QCOMPARE(changed.count(), 1);
    // Column 1 has no box, so setData refuses the change.
    QVERIFY(!list.setData(list.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(list.setData(list.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!list.checked(2));
}

using Ranges = std::vector<ReportListModel::PositionRange>;
using RowSpans = QList<QPair<int, int>>;

// Six rows, of which the last two are not yet handed to the views; rows 2 and 5
// start ticked. "ticked" is the boxes after clearing (on = false) or ticking.
void ReportListModelTest::rangesCheckWithOneChangePerRun_data()
{
    QTest::addColumn<Ranges>("ranges");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QList<bool>>("ticked");
    QTest::addColumn<RowSpans>("changes"); // rows the views hear of, 0-based
    QTest::newRow("one run") << Ranges{{1, 3}} << true << QList<bool>{1, 1, 1, 0, 1, 0}
                             << RowSpans{{0, 2}};
    // Ranges are sorted and merged, so 3–3, 1–2 and 2–4 become one run, 1–4, reported in one
    // signal as rows 0 to 3.
    QTest::newRow("touching and overlapping, unordered")
        << Ranges{{3, 3}, {1, 2}, {2, 4}} << false << QList<bool>{0, 0, 0, 0, 1, 0} << RowSpans{{0, 3}};
    // Separate runs get one signal each, in rising order whatever the input order.
    QTest::newRow("two runs") << Ranges{{4, 4}, {1, 1}} << true << QList<bool>{1, 1, 0, 1, 1, 0}
                              << RowSpans{{0, 0}, {3, 3}};
    // Rows 5 and 6 are not published yet: they are ticked, but the signal covers only rows 2 to 3.
    QTest::newRow("run past the published rows")
        << Ranges{{3, 6}} << true << QList<bool>{0, 1, 1, 1, 1, 1} << RowSpans{{2, 3}};
    // Only unpublished rows change here, so the views hear nothing.
    QTest::newRow("unpublished only") << Ranges{{5, 6}} << false << QList<bool>{0, 1, 0, 0, 0, 0}
                                      << RowSpans{};
    // A single bad range (past count 6, reversed, or starting at 0) rejects the whole call, so
    // even the valid range 1–1 is not applied.
    QTest::newRow("past the end: nothing changes") << Ranges{{1, 1}, {6, 7}} << true
                                                   << QList<bool>{0, 1, 0, 0, 1, 0} << RowSpans{};
    QTest::newRow("reversed: nothing changes") << Ranges{{1, 1}, {3, 2}} << true
                                               << QList<bool>{0, 1, 0, 0, 1, 0} << RowSpans{};
    QTest::newRow("position 0: nothing changes") << Ranges{{0, 2}} << true << QList<bool>{0, 1, 0, 0, 1, 0}
                                                 << RowSpans{};
}

void ReportListModelTest::rangesCheckWithOneChangePerRun()
{
    QFETCH(Ranges, ranges);
    QFETCH(bool, on);
    QFETCH(QList<bool>, ticked);
    QFETCH(RowSpans, changes);
    ReportListModel list({"Results", "Size"}, true);
    appendAll(list, {"A", "B", "C", "D"});
    list.appendRow("E", 1, SizeUnit::Bytes);
    list.appendRow("F", 1, SizeUnit::Bytes);
    list.setChecked(2, true);
    list.setChecked(5, true);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    try {
        // Bad ranges throw Failure, and that is accepted only where no signal was expected.
        list.setChecked(ranges, on);
    } catch (const Failure &) {
        QVERIFY(changes.isEmpty());
    }
    QList<bool> boxes;
    for (qsizetype i = 1; i <= list.count(); ++i)
        boxes << list.checked(i);
    QCOMPARE(boxes, ticked);
    RowSpans heard;
    for (const QList<QVariant> &signal : changed)
        heard.append({signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row()});
    QCOMPARE(heard, changes);
}

void ReportListModelTest::folderListHasNoBoxesAndNoSubItems()
{
    // false gives no check boxes, and one header gives one column.
    ReportListModel folders({"Folder(s)"}, false);
    folders.appendRow("/home");
    folders.flush();
    QCOMPARE(folders.columnCount(), 1);
    QVERIFY(!folders.flags(folders.index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
    QVERIFY(!folders.data(folders.index(0, 0), Qt::CheckStateRole).isValid());
    QVERIFY(!folders.setData(folders.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    // With a single column, sub-item column 1 does not exist.
    QVERIFY_THROWS_EXCEPTION(Failure, folders.subItem(1, 1));
}

void ReportListModelTest::headerTextChangesAndIsAnnounced()
{
    ReportListModel folders({"Folder(s)"}, false);
    QSignalSpy changed(&folders, &QAbstractItemModel::headerDataChanged);
    // Header columns are 1-based, so column 1 is view section 0.
    folders.setHeaderText(1, "Searching /home");
    QCOMPARE(folders.headerText(1), "Searching /home");
    QCOMPARE(folders.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Searching /home");
    QCOMPARE(changed.count(), 1);
    // Column 2 lies past the single column.
    QVERIFY_THROWS_EXCEPTION(Failure, folders.setHeaderText(2, "x"));
}

QTEST_GUILESS_MAIN(ReportListModelTest)
#include "ReportListModelTest.moc"
