// The result rows' menu, Space and dragging out, through the whole window.
#include "results/FileUrl.h"
#include "WindowFixture.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QtTest>

namespace {

const QByteArray folder = "/tmp/found";
const QByteArray plain = "/tmp/found/a.txt";
const QByteArray odd = "/tmp/found/na\xefve \xff%41.bin"; // not UTF-8, and a "%" of its own
const QByteArray top = "/tmp/b.txt";

void fill(WindowFixture &w)
{
    for (const QByteArray &path : {plain, odd, top})
        w.results().appendRow(path, 1, SizeUnit::Bytes);
    w.results().flush();
    w.results().setChecked(2, true);
}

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
    void spaceTicksTheRowFromEitherColumn_data();
    void spaceTicksTheRowFromEitherColumn();
    void draggedRowsCarryTheirFiles();
};

void ResultRowActionsTest::menuActsOnThePointedRow_data()
{
    QTest::addColumn<bool>("byKey");          // the Menu key on the current row, else a right-click
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("opened");   // the path the opener gets, if any
    QTest::addColumn<QString>("copied");
    QTest::newRow("Open, odd name") << false << 1 << QList<int>{} << 0 << odd << QString();
    QTest::newRow("Open Containing Folder, Menu key") << true << 1 << QList<int>{} << 1 << folder << QString();
    QTest::newRow("Open Containing Folder, /tmp") << false << 2 << QList<int>{2} << 1 << QByteArray("/tmp") << QString();
    QTest::newRow("Copy Path, selected rows") << false << 2 << QList<int>{0, 2} << 2 << QByteArray()
                                              << QString("/tmp/found/a.txt\n/tmp/b.txt");
    QTest::newRow("Copy Path, row outside the selection") << false << 1 << QList<int>{0} << 2 << QByteArray()
                                                          << QFile::decodeName(odd);
}

void ResultRowActionsTest::menuActsOnThePointedRow()
{
    QFETCH(bool, byKey);
    QFETCH(int, row);
    QFETCH(QList<int>, selected);
    QFETCH(int, action);
    QFETCH(QByteArray, opened);
    QFETCH(QString, copied);
    WindowFixture w;
    fill(w);
    w.window.show();
    QTableView *view = w.window.resultView();
    for (int r : selected)
        view->selectionModel()->select(w.results().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QModelIndex cell = w.results().index(row, 1);
    if (byKey) {
        view->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
        QTest::keyClick(view, Qt::Key_Menu);
    } else {
        const QPoint at = view->visualRect(cell).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &click);
    }
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    QCOMPARE(texts, (QStringList{"Open", "Open Containing Folder", "Copy Path"}));
    menu->actions().at(action)->trigger();
    menu->close();
    if (opened.isEmpty()) {
        QVERIFY(w.services.openedUrls.isEmpty());
        QCOMPARE(w.services.clipboard, copied);
    } else {
        QCOMPARE(w.services.openedUrls.size(), 1);
        QCOMPARE(localPathOf(w.services.openedUrls.first()).value_or("not local"), opened);
        QVERIFY(w.services.of("clipboard").isEmpty());
    }
    QCOMPARE(w.results().count(), 3);
    QCOMPARE(checks(w), (QList<bool>{false, true, false}));
}

void ResultRowActionsTest::spaceTicksTheRowFromEitherColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("path column") << 0;
    QTest::newRow("size column") << 1;
}

void ResultRowActionsTest::spaceTicksTheRowFromEitherColumn()
{
    QFETCH(int, column);
    WindowFixture w;
    fill(w);
    QTableView *view = w.window.resultView();
    view->setCurrentIndex(w.results().index(2, column));
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(checks(w), (QList<bool>{false, true, true}));
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(checks(w), (QList<bool>{false, true, false}));
}

void ResultRowActionsTest::draggedRowsCarryTheirFiles()
{
    WindowFixture w;
    fill(w);
    QTableView *view = w.window.resultView();
    view->selectionModel()->select(w.results().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(w.results().index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(view->dragEnabled());
    std::unique_ptr<QMimeData> data(w.results().mimeData(view->selectionModel()->selectedIndexes()));
    QVERIFY(data->hasFormat("text/uri-list"));
    QList<QByteArray> paths;
    for (const QUrl &url : data->urls())
        paths << localPathOf(url).value_or("not local");
    QCOMPARE(paths, (QList<QByteArray>{plain, odd})); // list order, each row once
    QCOMPARE(w.results().supportedDragActions(), Qt::CopyAction);
}

QTEST_MAIN(ResultRowActionsTest)
#include "ResultRowActionsTest.moc"
