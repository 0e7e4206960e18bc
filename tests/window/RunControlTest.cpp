// The Start/Stop button driven through the whole window with scripted dialogs.
#include "WindowFixture.h"
#include "window/SkippedFoldersNotice.h"

#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

class RunControlTest final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tree;

    std::function<void()> m_watch;

    QString at(const QString &relative) const { return m_tree.path() + QLatin1Char('/') + relative; }

    /// Runs `action` once, in the first pass of the event loop in which `ready` holds.
    void when(WindowFixture &w, std::function<bool()> ready, std::function<void()> action)
    {
        m_watch = [this, &w, ready = std::move(ready), action = std::move(action)] {
            if (ready())
                action();
            else
                QTimer::singleShot(0, &w.window, m_watch);
        };
        QTimer::singleShot(0, &w.window, m_watch);
    }

    /// When `path` is listed. The walk tests a folder's own files once it has
    /// read the folder, and yields before it enters each of its sub-folders:
    /// a file's row says its folder is read, and none of its sub-folders yet.
    void whenListed(WindowFixture &w, const QString &path, std::function<void()> action)
    {
        when(w, [&w, path] { return w.resultPaths().contains(path); }, std::move(action));
    }

    /// When a's own two files are listed: before the walk enters a's first sub-folder.
    void whenOwnFilesListed(WindowFixture &w, std::function<void()> action)
    {
        when(w, [&w] { return w.resultPaths().size() == 2; }, std::move(action));
    }

private slots:
    void initTestCase()
    {
        // a/ has two own files, then one chain of sub-folders, so the walk's
        // order does not hang on how the file system lists siblings.
        makeFile(at("a/one.bin"), 150);
        makeFile(at("a/two.bin"), 10);
        makeFile(at("a/b/three.bin"), 160);
        makeFile(at("a/b/d/four.bin"), 170);
        makeFile(at("a/b/d/e/five.bin"), 180);
    }

    void emptyFolderListSaysSoAndChangesNothing()
    {
        WindowFixture w;
        w.window.startButton()->click();
        QCOMPARE(w.services.messages(), QStringList{"No folders added."});
        QCOMPARE(w.services.of("message").first().style, 0);
        QCOMPARE(w.services.of("message").first().title, QString("Dunmarrow"));
        QCOMPARE(w.window.startButton()->text(), QString("Start Finding"));
        QCOMPARE(w.folders().headerText(1), QString("Folder(s)"));
        QCOMPARE(w.window.mousePointer(), 0);
        QVERIFY(w.window.stopFlag());
    }

    void normalRunFindsEveryMatchDepthFirstAndSaysDone()
    {
        WindowFixture w;
        w.choose(SizeMode::Between, "100", "Bytes", "200");
        w.folders().appendRow(QFile::encodeName(at("a")));
        QStringList captionsDuringDone;
        w.services.duringMessage = [&](const auto &) { captionsDuringDone << w.window.startButton()->text(); };
        w.window.startButton()->click();
        QCOMPARE(w.resultPaths(), (QStringList{at("a/one.bin"), at("a/b/three.bin"), at("a/b/d/four.bin"),
                                               at("a/b/d/e/five.bin")}));
        QCOMPARE(w.results().subItem(1, 1), QString("150 Bytes"));
        QCOMPARE(w.services.messages(), QStringList{"Done."});
        QCOMPARE(captionsDuringDone, QStringList{"Stop"}); // the caption returns after "Done."
        QCOMPARE(w.window.startButton()->text(), QString("Start Finding"));
        QCOMPARE(w.folders().headerText(1), QString("Folder(s)"));
        QCOMPARE(w.window.mousePointer(), 0);
        QVERIFY(w.window.stopFlag());
        QCOMPARE(w.results().rowCount(), 4); // the views were told of every row
    }

    void secondRunWithoutClearingListsEveryMatchTwice()
    {
        WindowFixture w;
        w.choose(SizeMode::GreaterThan, "165", "Bytes");
        w.folders().appendRow(QFile::encodeName(at("a")));
        w.window.startButton()->click();
        w.window.startButton()->click();
        QCOMPARE(w.resultPaths(), (QStringList{at("a/b/d/four.bin"), at("a/b/d/e/five.bin"),
                                               at("a/b/d/four.bin"), at("a/b/d/e/five.bin")}));
    }

    void stopBeforeTheFirstEntryStillSaysDone()
    {
        WindowFixture w;
        w.choose(SizeMode::GreaterThan, "0", "Bytes");
        w.folders().appendRow(QFile::encodeName(at("a")));
        QTimer::singleShot(0, &w.window, [&] { w.window.startButton()->click(); }); // runs in the first yield
        w.window.startButton()->click();
        QCOMPARE(w.results().count(), 0);
        QCOMPARE(w.services.messages(), QStringList{"Done."});
        QCOMPARE(w.folders().headerText(1), QString("Folder(s)"));
        QCOMPARE(w.window.startButton()->text(), QString("Start Finding"));
    }

    void stopInsideTheWalkEndsBeforeTheNextSubFolder()
    {
        WindowFixture w;
        w.choose(SizeMode::GreaterThan, "0", "Bytes");
        w.folders().appendRow(QFile::encodeName(at("a")));
        w.folders().appendRow(QFile::encodeName(at("a/b/d/e")));
        QStringList captionAfterStop;
        whenOwnFilesListed(w, [&] {
            w.window.startButton()->click();
            captionAfterStop << w.window.startButton()->text();
        });
        w.window.startButton()->click();
        QStringList found = w.resultPaths();
        found.sort();
        QCOMPARE(found, (QStringList{at("a/one.bin"), at("a/two.bin")}));
        QCOMPARE(captionAfterStop, QStringList{"Start Finding"}); // at once, before "Done."
        QCOMPARE(w.services.messages(), QStringList{"Done."});
    }

    void startPressedInAStoppedRunsYieldRunsANestedSearch()
    {
        WindowFixture w;
        w.choose(SizeMode::GreaterThan, "0", "Bytes");
        w.folders().appendRow(QFile::encodeName(at("a")));
        whenOwnFilesListed(w, [&] {
            w.window.startButton()->click(); // Stop,
            w.window.startButton()->click(); // then Start again before the stopped run has unwound
        });
        w.window.startButton()->click();
        QCOMPARE(w.services.messages(), (QStringList{"Done.", "Done."}));
        // The stopped run listed a's own files and no more; the nested one the whole tree.
        const QStringList found = w.resultPaths();
        QCOMPARE(found.size(), 7);
        const QStringList own{at("a/one.bin"), at("a/two.bin")};
        for (const qsizetype from : {0, 2}) {
            QStringList pair = found.mid(from, 2);
            pair.sort();
            QCOMPARE(pair, own);
        }
        QCOMPARE(found.mid(4), (QStringList{at("a/b/three.bin"), at("a/b/d/four.bin"), at("a/b/d/e/five.bin")}));
        QCOMPARE(w.window.startButton()->text(), QString("Start Finding"));
    }

    void subFolderGoneDuringTheWalkIsSkippedAndReportedOnce()
    {
        QTemporaryDir tree;
        makeFile(tree.filePath("top/keep/k.bin"), 300);
        makeFile(tree.filePath("top/z/own.bin"), 300);
        makeFile(tree.filePath("top/z/gone/g.bin"), 300);
        WindowFixture w;
        w.choose(SizeMode::GreaterThan, "0", "Bytes");
        w.folders().appendRow(QFile::encodeName(tree.filePath("top")));
        // Once z has been read, take z/gone away before it is entered.
        // Removed as the window's file actions remove files: they tell the pump.
        whenListed(w, tree.filePath("top/z/own.bin"), [&] {
            w.window.pump().noteFileWork();
            QDir(tree.filePath("top/z/gone")).removeRecursively();
        });
        w.window.startButton()->click();
        QStringList found = w.resultPaths();
        found.sort();
        QCOMPARE(found, (QStringList{tree.filePath("top/keep/k.bin"), tree.filePath("top/z/own.bin")}));
        const QList<FakePlatformServices::Request> messages = w.services.of("message");
        QCOMPARE(messages.size(), 2);
        // A plain warning that names the folder, not a report of a failure in the program.
        QVERIFY(messages.at(0).text.startsWith("1 folder(s) could not be read and were skipped:\r\n"
                                               + tree.filePath("top/z/gone") + ": "));
        QVERIFY(!messages.at(0).text.contains("at line"));
        QCOMPARE(messages.at(0).title, QString("Dunmarrow"));
        QCOMPARE(messages.at(0).style, int(PlatformServices::Exclamation));
        QCOMPARE(messages.at(1).text, QString("Done."));
    }

    // A file moved during the search into a folder the walk has not entered
    // yet is found there, as by a walk that reads each folder when it gets there.
    void fileMovedDuringTheSearchIsFoundWhereItWent()
    {
        QTemporaryDir tree;
        makeFile(tree.filePath("top/own.bin"), 300);
        QVERIFY(QDir().mkpath(tree.filePath("top/later")));
        WindowFixture w;
        w.choose(SizeMode::GreaterThan, "0", "Bytes");
        w.folders().appendRow(QFile::encodeName(tree.filePath("top")));
        w.services.folderAnswers << QFile::encodeName(tree.filePath("top/later"));
        whenListed(w, tree.filePath("top/own.bin"), [&] {
            w.results().setChecked(1, true);
            w.window.moveButton()->click();
        });
        w.window.startButton()->click();
        QCOMPARE(w.resultPaths(), QStringList{tree.filePath("top/later/own.bin")});
    }

    void skippedFoldersNoticeNamesTheFirstTen_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("file");  // which one is a single file, 0 for none
        QTest::addColumn<int>("named");
        QTest::addColumn<QString>("last");
        QTest::newRow("one") << 1 << 0 << 1 << "/f1: denied";
        QTest::newRow("one file") << 1 << 1 << 1 << "/f1: denied";
        QTest::newRow("ten, all named") << 10 << 0 << 10 << "/f10: denied";
        QTest::newRow("eleven") << 11 << 0 << 10 << "and 1 more.";
        QTest::newRow("a thousand, a file past the tenth") << 1000 << 500 << 10 << "and 990 more.";
    }

    void skippedFoldersNoticeNamesTheFirstTen()
    {
        QFETCH(int, count);
        QFETCH(int, file);
        QFETCH(int, named);
        QFETCH(QString, last);
        QList<SkippedEntry> skipped;
        for (int i = 1; i <= count; ++i)
            skipped.append({"/f" + QByteArray::number(i), QStringLiteral("denied"), i != file});
        const QStringList lines = skippedFoldersNotice(skipped).split("\r\n");
        const QString what = file ? "file(s) or folder(s)" : "folder(s)";
        QCOMPARE(lines.first(), QString::number(count) + " " + what + " could not be read and were skipped:");
        QCOMPARE(lines.filter(QRegularExpression("^/f\\d+: denied$")).size(), named);
        QCOMPARE(lines.last(), last);
    }

    void vanishedEntryIsReportedOnceAndTheOthersAreSearched()
    {
        WindowFixture w;
        w.choose(SizeMode::GreaterThan, "175", "Bytes");
        w.folders().appendRow(QFile::encodeName(at("gone")));
        w.folders().appendRow(QFile::encodeName(at("a")));
        w.window.startButton()->click();
        QCOMPARE(w.resultPaths(), QStringList{at("a/b/d/e/five.bin")});
        const QStringList messages = w.services.messages();
        QCOMPARE(messages.size(), 2);
        QVERIFY(messages.at(0).contains(at("gone")));
        QVERIFY(messages.at(0).contains(QRegularExpression(
            "\r\nin Pellucine11/7/20137/25/2013\\.Form1\\.PushButton1_Click at line 124(\r|$)")));
        QCOMPARE(w.services.of("message").at(0).title, QString("Application Error"));
        QCOMPARE(w.services.of("message").at(0).style, 48);
        QCOMPARE(messages.at(1), QString("Done."));
    }

    void nonNumericBoundGivesOneReportPerEntry()
    {
        WindowFixture w;
        w.choose(SizeMode::Between, "abc", "KB", "200");
        w.folders().appendRow(QFile::encodeName(at("a")));
        w.folders().appendRow(QFile::encodeName(at("a/b")));
        w.window.startButton()->click();
        QCOMPARE(w.results().count(), 0);
        const QStringList messages = w.services.messages();
        QCOMPARE(messages.size(), 3);
        QVERIFY(messages.at(0).contains("at line 126"));
        QVERIFY(messages.at(1).contains("at line 126"));
        QCOMPARE(messages.at(2), QString("Done."));
    }

    void foldersSkippedBeforeABadBoundAreStillReported()
    {
        QTemporaryDir tree;
        makeFile(tree.filePath("top/own.bin"), 300);
        makeFile(tree.filePath("top/s1/f.bin"), 300);
        makeFile(tree.filePath("top/s2/f.bin"), 300);
        WindowFixture w;
        w.choose(SizeMode::GreaterThan, "0", "Bytes");
        w.folders().appendRow(QFile::encodeName(tree.filePath("top")));
        // Once top has been read, before its first sub-folder is entered, take
        // that one away and spoil the bound: the walk skips it, then fails on
        // the other's file. The walk takes sub-folders in the order the folder
        // lists them, as an unsorted listing does.
        const QDir top(tree.filePath("top"));
        QString gone;
        whenListed(w, top.filePath("own.bin"), [&] {
            gone = top.filePath(top.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted).first());
            w.window.pump().noteFileWork();
            QDir(gone).removeRecursively();
            w.window.greaterThanBox()->setText("abc");
        });
        w.window.startButton()->click();
        const QStringList messages = w.services.messages();
        QCOMPARE(messages.size(), 3);
        QVERIFY2(messages.at(0).contains("the bound \"abc\" is not a number\r\n"), qPrintable(messages.at(0)));
        QVERIFY(messages.at(0).contains("PushButton1_Click at line 126"));
        QVERIFY2(messages.at(1).startsWith("1 folder(s) could not be read and were skipped:\r\n" + gone + ": "),
                 qPrintable(messages.at(1)));
        QCOMPARE(messages.at(2), QString("Done."));
    }

    void criterionChangedDuringAYieldAppliesFromTheNextFile()
    {
        WindowFixture w;
        w.choose(SizeMode::GreaterThan, "0", "Bytes");
        w.folders().appendRow(QFile::encodeName(at("a")));
        whenOwnFilesListed(w, [&] { w.window.greaterThanBox()->setText("165"); });
        w.window.startButton()->click();
        QStringList found = w.resultPaths();
        QCOMPARE(found.size(), 4);
        QStringList own = found.mid(0, 2);
        own.sort();
        QCOMPARE(own, (QStringList{at("a/one.bin"), at("a/two.bin")}));
        QCOMPARE(found.mid(2), (QStringList{at("a/b/d/four.bin"), at("a/b/d/e/five.bin")}));
    }
};

QTEST_MAIN(RunControlTest)
#include "RunControlTest.moc"
