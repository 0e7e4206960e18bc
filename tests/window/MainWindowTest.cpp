// The window's loading, the folder list's handlers and Help, with scripted dialogs.
#include "WindowFixture.h"
#include "window/HelpMessage.h"

#include <QMimeData>
#include <QTableView>
#include <QtTest>

// Each slot builds its own WindowFixture, so no list, store or scripted answer carries over from
// one test to the next.
class MainWindowTest final : public QObject
{
    Q_OBJECT

private slots:
    void startUpRestoresThePanelFromTheStore()
    {
        WindowFixture w; // first run: every default, written back
        QCOMPARE(w.settings.values.value("Option1"), QString("True"));
        QCOMPARE(w.settings.values.value("Text2"), QString("200"));
        QCOMPARE(w.window.greaterThanUnit()->count(), 4);
        QCOMPARE(w.window.windowTitle(), QString("Dunmarrow"));
        QCOMPARE(w.folders().headerText(1), QString("Folder(s)"));

        // This second window is built by hand so that its store can be filled before load reads
        // it.
        FakePlatformServices services;
        MemorySettingsStore settings;
        // Option4 and Option1 are both given, and the equal-to option is expected to be checked.
        // Combo1 holds text that is no index; the last check shows that load writes 0 back for it.
        settings.values = {{"Option4", "True"}, {"Option1", "False"}, {"Text5", "2.5"}, {"Combo5", "2"},
                           {"Combo1", "banana"}};
        MainWindow window(services, settings);
        // An empty list stands for no folders on the command line.
        window.load({});
        QVERIFY(window.equalToOption()->isChecked());
        // Only the checked option's boxes are enabled; the between boxes stay disabled.
        QVERIFY(window.equalToBox()->isEnabled());
        QVERIFY(!window.betweenLowerBox()->isEnabled());
        QCOMPARE(window.equalToBox()->text(), QString("2.5"));
        // Combo5 = "2" selects index 2 of the unit list, which is expected to read "MB".
        QCOMPARE(window.equalToUnit()->currentText(), QString("MB"));
        QCOMPARE(window.betweenLowerUnit()->currentIndex(), 0); // an unreadable index falls back
        QCOMPARE(settings.values.value("Combo1"), QString("0"));
    }

    void addFolderKeepsTheRootAndDropsATrailingSlash()
    {
        WindowFixture w;
        // The same folder is answered twice and kept twice, so duplicates are not removed. The
        // last path holds a byte that is not valid UTF-8.
        w.services.folderAnswers << "/" << "/tmp/some/" << "/tmp/some/" << "/tmp/caf\xe9/";
        for (int press = 0; press < 5; ++press) // the last one is cancelled
            w.window.addFolderButton()->click();
        QCOMPARE(w.services.of("folder").first().text, QString("Please select folder:"));
        QCOMPARE(w.services.parentWindow, static_cast<QWidget *>(&w.window)); // the browser opens over the window
        // Five presses give four rows. The root keeps its only slash, and every other answer loses
        // its trailing one.
        QCOMPARE(w.folders().count(), 4);
        QCOMPARE(w.folders().text(1), QString("/"));
        QCOMPARE(w.folders().text(2), QString("/tmp/some"));
        QCOMPARE(w.folders().text(3), QString("/tmp/some"));
        // It is compared as bytes, so the check does not depend on how the odd byte would decode.
        QCOMPARE(w.folders().textBytes(4), QByteArray("/tmp/caf\xe9")); // a name that is not UTF-8 kept whole
        // The pointer is back at 0 once the dialogs are done, the cancelled one included.
        QCOMPARE(w.window.mousePointer(), 0);
    }

    void deleteKeyRemovesTheSelectedFolderOnly()
    {
        WindowFixture w;
        for (const char *path : {"/a", "/b", "/c"})
            w.folders().appendRow(path);
        // The keys are sent to the view, so the appended rows are flushed to it first.
        w.folders().flush();
        QTableView *view = w.window.folderView();
        QTest::keyClick(view, Qt::Key_Delete); // nothing selected: nothing happens
        QCOMPARE(w.folders().count(), 3);
        // The view's rows count from 0 while the list's count from 1. View row 1 is list row 2,
        // "/b", which leaves "/a" and "/c".
        view->selectRow(1);
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(w.folders().count(), 2);
        QCOMPARE(w.folders().text(1), QString("/a"));
        QCOMPARE(w.folders().text(2), QString("/c"));
        // Any key other than Delete removes nothing and shows no message.
        QTest::keyClick(view, Qt::Key_A);
        QCOMPARE(w.folders().count(), 2);
        QVERIFY(w.services.messages().isEmpty());
    }

    void commandLineFoldersComeFirstInOrder()
    {
        // The trailing slash is dropped, the root is kept, and the order given is the order shown.
        WindowFixture w({"/tmp/b/", "/", "/tmp/a"});
        QCOMPARE(w.folders().count(), 3);
        QCOMPARE(w.folders().text(1), QString("/tmp/b"));
        QCOMPARE(w.folders().text(2), QString("/"));
        QCOMPARE(w.folders().text(3), QString("/tmp/a"));
        // The view already holds all three rows after load, with no flush in the test.
        QCOMPARE(w.window.folderView()->model()->rowCount(), 3);
    }

    // Only local folders are taken, as if each had been chosen in the browser.
    void droppedFoldersAreAdded_data()
    {
        QTest::addColumn<QStringList>("urls");     // "@" stands for a temporary folder
        QTest::addColumn<QStringList>("added");
        QTest::newRow("folder") << QStringList{"file://@/sub/"} << QStringList{"@/sub"};
        QTest::newRow("file") << QStringList{"file://@/notes.txt"} << QStringList{};
        // An https URL is not a local file, and a file URL with a host names a remote share, so
        // neither is taken.
        QTest::newRow("web and share") << QStringList{"https://example.org/", "file://server@/sub"} << QStringList{};
        // A localhost host counts as local. The file is skipped, and the two folders keep the
        // order of the URLs.
        QTest::newRow("mixed, in order") << QStringList{"file://@/notes.txt", "file://@/sub", "file://localhost@"}
                                         << QStringList{"@/sub", "@"};
    }

    void droppedFoldersAreAdded()
    {
        QFETCH(QStringList, urls);
        QFETCH(QStringList, added);
        QTemporaryDir dir;
        // A real folder and a real file are made on disk, so the window can tell them apart there.
        QVERIFY(QDir(dir.path()).mkpath("sub"));
        makeFile(dir.filePath("notes.txt"), 1);
        WindowFixture w;
        QMimeData data;
        QList<QUrl> list;
        // The loop variable is a copy, so replacing '@' does not change the data row.
        for (QString url : urls)
            list.append(QUrl(url.replace('@', dir.path())));
        data.setUrls(list);
        QWidget *target = w.window.folderView()->viewport();
        const QPointF middle = QRectF(target->rect()).center();
        // The drag is refused at entry unless at least one URL would be added.
        QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), !added.isEmpty());
        QDropEvent drop(middle, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The drop offers a move; the window is expected to turn it into a copy.
        drop.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(target, &drop);
        if (!added.isEmpty())
            QCOMPARE(drop.dropAction(), Qt::CopyAction); // never a move: the folders stay where they are
        QStringList rows;
        for (qsizetype i = 1; i <= w.folders().count(); ++i)
            rows << w.folders().text(i);
        // replaceInStrings changes added in place and returns it, so the comparison uses the real
        // paths.
        QCOMPARE(rows, added.replaceInStrings("@", dir.path()));
    }

    void returnAndEnterPressTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }

    void returnAndEnterPressTheFocusedButton()
    {
        QFETCH(int, key);
        WindowFixture w;
        // The window is shown and made active so that focus and key routing behave as they would
        // on screen.
        w.window.show();
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.window.helpButton()->setFocus();
        QCOMPARE(QApplication::focusWidget(), w.window.helpButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(w.services.messages().size(), 1); // Help answered once
        QTest::keyClick(w.window.betweenLowerBox(), Qt::Key(key)); // a bound box is no button
        QCOMPARE(w.services.messages().size(), 1);
    }

    // Keys pressed in a list of two rows each, and where the focus goes: a
    // list that kept Tab for its cells would hold the keyboard in it for good.
    void tabLeavesEachList_data()
    {
        QTest::addColumn<bool>("inResults"); // else the folder list
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focus");  // the object name of the control that has it after
        // Taken together, the rows fix the tab order as PushButton8, then the folder list
        // ListView1, then the result list ListView2, then PushButton3.
        QTest::newRow("folders, Tab") << false << int(Qt::Key_Tab) << 0 << "ListView2";
        QTest::newRow("folders, Shift+Tab") << false << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                                            << "PushButton8";
        QTest::newRow("folders, Down stays") << false << int(Qt::Key_Down) << 0 << "ListView1";
        QTest::newRow("results, Tab") << true << int(Qt::Key_Tab) << 0 << "PushButton3";
        QTest::newRow("results, Shift+Tab") << true << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                                            << "ListView1";
        QTest::newRow("results, Right stays") << true << int(Qt::Key_Right) << 0 << "ListView2";
    }

    void tabLeavesEachList()
    {
        QFETCH(bool, inResults);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        WindowFixture w;
        // Each list gets two rows, so an arrow key has a row to move to and still keeps the focus
        // inside.
        for (const char *path : {"/a", "/b"}) {
            w.folders().appendRow(path);
            w.results().appendRow(path, 1, SizeUnit::Bytes);
        }
        w.folders().flush();
        w.results().flush();
        w.window.show();
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QTableView *view = inResults ? w.window.resultView() : w.window.folderView();
        view->setFocus();
        // A current cell is set, so the key acts from a known place in the list.
        view->setCurrentIndex(view->model()->index(0, 0));
        QCOMPARE(QApplication::focusWidget(), view);
        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The focus must land on some widget before its name can be read.
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    }

    void helpNamesTheContactPage()
    {
        WindowFixture w;
        w.window.helpButton()->click();
        // The Help text is compared whole against helpMessageText(), and it must be the only
        // message shown.
        QCOMPARE(w.services.messages(),
                 QStringList{helpMessageText()});
        // The message box is recorded with style 0 and the program's name as its title.
        QCOMPARE(w.services.of("message").first().style, 0);
        QCOMPARE(w.services.of("message").first().title, QString("Dunmarrow"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
