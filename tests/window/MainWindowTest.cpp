// Start-up as a whole, the folder list's handlers and Help, with scripted dialogs.
#include "WindowFixture.h"

#include <QTableView>
#include <QtTest>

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
        QVERIFY(w.services.of("url").isEmpty()); // the draw was 51, not 7

        FakePlatformServices services;
        MemorySettingsStore settings;
        settings.values = {{"Option4", "True"}, {"Option1", "False"}, {"Text5", "2.5"}, {"Combo5", "2"},
                           {"Combo1", "banana"}};
        StyleSheetSkinLayer skin;
        MainWindow window(services, settings, skin);
        MainWindow::Environment environment;
        environment.random = [] { return 0.06; }; // n = 7
        environment.splashWaitMs = 0;
        window.load(environment);
        QVERIFY(window.equalToOption()->isChecked());
        QVERIFY(window.equalToBox()->isEnabled());
        QVERIFY(!window.betweenLowerBox()->isEnabled());
        QCOMPARE(window.equalToBox()->text(), QString("2.5"));
        QCOMPARE(window.equalToUnit()->currentText(), QString("MB"));
        QCOMPARE(window.betweenLowerUnit()->currentIndex(), 0); // an unreadable index falls back
        QCOMPARE(settings.values.value("Combo1"), QString("0"));
        QCOMPARE(services.of("url").size(), 1);
    }

    void addFolderKeepsTheRootAndDropsATrailingSlash()
    {
        WindowFixture w;
        w.services.folderAnswers << "/" << "/tmp/some/" << "/tmp/some/";
        w.window.addFolderButton()->click();
        w.window.addFolderButton()->click();
        w.window.addFolderButton()->click();
        w.window.addFolderButton()->click(); // cancelled
        QCOMPARE(w.services.of("folder").first().text, QString("Please select folder:"));
        QCOMPARE(w.folders().count(), 3);
        QCOMPARE(w.folders().text(1), QString("/"));
        QCOMPARE(w.folders().text(2), QString("/tmp/some"));
        QCOMPARE(w.folders().text(3), QString("/tmp/some"));
        QCOMPARE(w.window.mousePointer(), 0);
    }

    void deleteKeyRemovesTheSelectedFolderOnly()
    {
        WindowFixture w;
        for (const char *path : {"/a", "/b", "/c"})
            w.folders().appendRow(path);
        w.folders().flush();
        QTableView *view = w.window.folderView();
        QTest::keyClick(view, Qt::Key_Delete); // nothing selected: nothing happens
        QCOMPARE(w.folders().count(), 3);
        view->selectRow(1);
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(w.folders().count(), 2);
        QCOMPARE(w.folders().text(1), QString("/a"));
        QCOMPARE(w.folders().text(2), QString("/c"));
        QTest::keyClick(view, Qt::Key_A);
        QCOMPARE(w.folders().count(), 2);
        QVERIFY(w.services.messages().isEmpty());
    }

    void helpNamesTheContactPage()
    {
        WindowFixture w;
        w.window.helpButton()->click();
        QCOMPARE(w.services.messages(),
                 QStringList{"Questions? Please contact Team Trelvane at https://trelvane.example/contact/"});
        QCOMPARE(w.services.of("message").first().style, 0);
        QCOMPARE(w.services.of("message").first().title, QString("Dunmarrow"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
