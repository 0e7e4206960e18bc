// The result rows' menu, Space, Ctrl+A and dragging out, through the whole window.
#include "results/FileUrl.h"
#include "WindowFixture.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QtTest>

namespace {

// Expected parent folder of plain and odd.
const QByteArray folder = "/tmp/found";
const QByteArray plain = "/tmp/found/a.txt";
const QByteArray odd = "/tmp/found/na\xefve \xff%41.bin"; // not UTF-8, and a "%" of its own
// Its parent is /tmp, for the Open Containing Folder case on the third row.
const QByteArray top = "/tmp/b.txt";

// Fills three rows and calls flush before setChecked, then ticks the second row by its 1-based
// position.
void fill(WindowFixture &w)
{
    for (const QByteArray &path : {plain, odd, top})
        w.results().appendRow(path, 1, SizeUnit::Bytes);
    w.results().flush();
    w.results().setChecked(2, true);
}

// Walks positions 1 to count, which are 1-based, unlike the 0-based model indexes used by the
// views.
QList<bool> checks(WindowFixture &w)
{
    QList<bool> out;
    for (qsizetype i = 1; i <= w.results().count(); ++i)
        out << w.results().checked(i);
    return out;
}

} // namespace

class ResultRowActionsTest final : public QObject
{
    Q_OBJECT

private slots:
    void menuActsOnThePointedRow_data();
    void menuActsOnThePointedRow();
    void spaceTicksTheSelectedRows_data();
    void spaceTicksTheSelectedRows();
    void openerFailureIsSaid_data();
    void openerFailureIsSaid();
    void draggedRowsCarryTheirFiles();
};

void ResultRowActionsTest::menuActsOnThePointedRow_data()
{
    // With the Menu key the current cell picks the row, with no pointer position.
    QTest::addColumn<bool>("byKey");          // the Menu key on the current row, else a right-click
    QTest::addColumn<int>("row");
    // Model rows are 0-based here: row 1 is odd and row 2 is top.
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("opened");   // the path the opener gets, if any
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QList<bool>>("ticked");  // the boxes afterwards; the second starts ticked
    const QList<bool> asFilled{false, true, false};
    QTest::newRow("Open, odd name") << false << 1 << QList<int>{} << 0 << odd << QString() << asFilled;
    QTest::newRow("Open Containing Folder, Menu key") << true << 1 << QList<int>{} << 1 << folder << QString()
                                                      << asFilled;
    QTest::newRow("Open Containing Folder, /tmp") << false << 2 << QList<int>{2} << 1 << QByteArray("/tmp")
                                                  << QString() << asFilled;
    // The pointed row lies inside the selection, so the action covers all selected rows: their
    // paths, newline-joined in list order.
    QTest::newRow("Copy Path, selected rows") << false << 2 << QList<int>{0, 2} << 2 << QByteArray()
                                              << QString("/tmp/found/a.txt\n/tmp/b.txt") << asFilled;
    // The pointed row lies outside the selection, so only that row's path is copied.
    QTest::newRow("Copy Path, row outside the selection") << false << 1 << QList<int>{0} << 2 << QByteArray()
                                                          << QFile::decodeName(odd) << asFilled;
    QTest::newRow("Check Selected, scattered rows") << false << 2 << QList<int>{0, 2} << 4 << QByteArray()
                                                    << QString() << QList<bool>{true, true, true};
    QTest::newRow("Uncheck Selected, Menu key") << true << 0 << QList<int>{0, 1, 2} << 5 << QByteArray()
                                                << QString() << QList<bool>{false, false, false};
    // Only the pointed row 2 is ticked, and selected row 0 stays unticked.
    QTest::newRow("Check Selected, row outside the selection") << false << 2 << QList<int>{0} << 4 << QByteArray()
                                                               << QString() << QList<bool>{false, true, true};
}

void ResultRowActionsTest::menuActsOnThePointedRow()
{
    QFETCH(bool, byKey);
    QFETCH(int, row);
    QFETCH(QList<int>, selected);
    QFETCH(int, action);
    QFETCH(QByteArray, opened);
    QFETCH(QString, copied);
    QFETCH(QList<bool>, ticked);
    WindowFixture w;
    fill(w);
    w.window.show();
    QTableView *view = w.window.resultView();
    for (int r : selected)
        view->selectionModel()->select(w.results().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Column 1 is aimed at, so the menu must find the row from any column, not just the path
    // column.
    const QModelIndex cell = w.results().index(row, 1);
    if (byKey) {
        view->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
        QTest::keyClick(view, Qt::Key_Menu);
    } else {
        const QPoint at = view->visualRect(cell).center();
        // A mouse context-menu event at the cell's centre, sent to the viewport as a right-click
        // would be.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &click);
    }
    // The menu must already be open as the active popup when the event returns.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    // The empty text is the separator at index 3, so Check Selected and Uncheck Selected are
    // actions 4 and 5.
    QCOMPARE(texts, (QStringList{"Open", "Open Containing Folder", "Copy Path", "", "Check Selected",
                                 "Uncheck Selected"}));
    menu->actions().at(action)->trigger();
    menu->close();
    // Copy and check actions must neither open anything nor show a message. Open actions must open
    // exactly one URL and not touch the clipboard.
    if (opened.isEmpty()) {
        QVERIFY(w.services.openedUrls.isEmpty());
        QVERIFY(w.services.messages().isEmpty());
        QCOMPARE(w.services.clipboard, copied);
    } else {
        QCOMPARE(w.services.openedUrls.size(), 1);
        // A URL that is not a local file gives "not local", which cannot match any expected path.
        QCOMPARE(localPathOf(w.services.openedUrls.first()).value_or("not local"), opened);
        QVERIFY(w.services.of("clipboard").isEmpty());
    }
    // No action may add or remove rows.
    QCOMPARE(w.results().count(), 3);
    QCOMPARE(checks(w), ticked);
}

void ResultRowActionsTest::spaceTicksTheSelectedRows_data()
{
    QTest::addColumn<bool>("allByKey");       // Ctrl+A selects, else the rows of "selected"
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<bool>>("afterOne"); // the boxes after one Space, then after a second
    QTest::addColumn<QList<bool>>("afterTwo");
    // No row is selected, so Space toggles the current row alone, and a second Space turns it
    // back.
    QTest::newRow("path column") << false << QList<int>{} << 2 << 0 << QList<bool>{false, true, true}
                                 << QList<bool>{false, true, false};
    QTest::newRow("size column") << false << QList<int>{} << 2 << 1 << QList<bool>{false, true, true}
                                 << QList<bool>{false, true, false};
    // The current row 1 starts ticked, so Space unticks both selected rows, then ticks them both.
    QTest::newRow("mixed selection follows the current row")
        << false << QList<int>{0, 1} << 1 << 0 << QList<bool>{false, false, false} << QList<bool>{true, true, false};
    QTest::newRow("Ctrl+A, then Space") << true << QList<int>{} << 0 << 1 << QList<bool>{true, true, true}
                                        << QList<bool>{false, false, false};
    // Row 0 is current but not selected, so Space toggles row 0 only, and the ticked row 1 is left
    // alone.
    QTest::newRow("current row outside the selection")
        << false << QList<int>{1} << 0 << 0 << QList<bool>{true, true, false} << QList<bool>{false, true, false};
}

void ResultRowActionsTest::spaceTicksTheSelectedRows()
{
    QFETCH(bool, allByKey);
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    QFETCH(int, column);
    QFETCH(QList<bool>, afterOne);
    QFETCH(QList<bool>, afterTwo);
    WindowFixture w;
    fill(w);
    QTableView *view = w.window.resultView();
    view->setCurrentIndex(w.results().index(current, column));
    // Drops whatever setCurrentIndex may have selected, so only the rows of "selected" remain
    // selected.
    view->selectionModel()->clearSelection();
    for (int r : selected)
        view->selectionModel()->select(w.results().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (allByKey) {
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        // Ctrl+A selects all three rows, and the current row 0 is unticked, so the first Space
        // ticks all of them.
        QCOMPARE(view->selectionModel()->selectedRows().size(), 3);
    }
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(checks(w), afterOne);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(checks(w), afterTwo);
}

void ResultRowActionsTest::openerFailureIsSaid_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("message");
    QTest::newRow("Open") << 0 << "Cannot open \"" + QFile::decodeName(odd) + "\": nothing opens it.";
    QTest::newRow("Open Containing Folder") << 1 << "Cannot open \"/tmp/found\": nothing opens it.";
}

void ResultRowActionsTest::openerFailureIsSaid()
{
    QFETCH(int, action);
    QFETCH(QString, message);
    WindowFixture w;
    fill(w);
    // Every opener call fails with the same reason. The expected message is built from it and ends
    // with a full stop.
    w.services.openFailure = [](const QUrl &) { return QStringLiteral("nothing opens it"); };
    QTableView *view = w.window.resultView();
    // Current row 1 is odd, whose folder is /tmp/found.
    view->selectionModel()->setCurrentIndex(w.results().index(1, 0), QItemSelectionModel::NoUpdate);
    QTest::keyClick(view, Qt::Key_Menu);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    menu->actions().at(action)->trigger();
    menu->close();
    QCOMPARE(w.services.messages(), QStringList{message});
    // The style is compared as the raw value the fake services recorded.
    QCOMPARE(w.services.of("message").first().style, 48);
}

void ResultRowActionsTest::draggedRowsCarryTheirFiles()
{
    WindowFixture w;
    fill(w);
    QTableView *view = w.window.resultView();
    view->selectionModel()->select(w.results().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Selected in the order 1, then 0, so the URL order must come from the list rather than from
    // the order of selection.
    view->selectionModel()->select(w.results().index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(view->dragEnabled());
    // The selected indexes hold both columns of each row, and the unique_ptr takes ownership of
    // the returned data.
    std::unique_ptr<QMimeData> data(w.results().mimeData(view->selectionModel()->selectedIndexes()));
    QVERIFY(data->hasFormat("text/uri-list"));
    QList<QByteArray> paths;
    for (const QUrl &url : data->urls())
        paths << localPathOf(url).value_or("not local");
    QCOMPARE(paths, (QList<QByteArray>{plain, odd})); // list order, each row once
    // Dragging out offers only copying.
    QCOMPARE(w.results().supportedDragActions(), Qt::CopyAction);
}

QTEST_MAIN(ResultRowActionsTest)
#include "ResultRowActionsTest.moc"
