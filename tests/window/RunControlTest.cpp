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

    /// Runs action in the first yield of the search at which the folder list's header reads text.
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

    void whenHeaderReads(WindowFixture &w, const QString &text, std::function<void()> action)
    {
        when(w, [&w, text] { return w.folders().headerText(1) == text; }, std::move(action));
    }

    /// When a's own two files are listed: the walk yields before it enters a's
    /// first sub-folder (and may yield before, while its folder is read).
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
        w.choose(SizeMode::GreaterThan, "165", "Bytes");
        w.folders().appendRow(QFile::encodeName(at("a")));
        int yields = 0;
        std::function<void()> press = [&] {
            if (++yields < 2) {
                QTimer::singleShot(0, &w.window, press);
                return;
            }
            w.window.startButton()->click(); // Stop,
            w.window.startButton()->click(); // then Start again before the stopped run has unwound
        };
        QTimer::singleShot(0, &w.window, press);
        w.window.startButton()->click();
        QCOMPARE(w.services.messages(), (QStringList{"Done.", "Done."}));
        QCOMPARE(w.resultPaths(), (QStringList{at("a/b/d/four.bin"), at("a/b/d/e/five.bin")}));
        QCOMPARE(w.window.startButton()->text(), QString("Start Finding"));
    }

    void subFolderGoneDuringTheWalkIsSkippedAndReportedOnce()
    {
        QTemporaryDir tree;
        makeFile(tree.filePath("top/keep/k.bin"), 300);
        makeFile(tree.filePath("top/z/gone/g.bin"), 300);
        WindowFixture w;
        w.choose(SizeMode::GreaterThan, "0", "Bytes");
        w.folders().appendRow(QFile::encodeName(tree.filePath("top")));
        // Once z has been listed, take z/gone away before it is entered.
        whenHeaderReads(w, "Searching " + tree.filePath("top/z"),
                        [&] { QDir(tree.filePath("top/z/gone")).removeRecursively(); });
        w.window.startButton()->click();
        QCOMPARE(w.resultPaths(), QStringList{tree.filePath("top/keep/k.bin")});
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
        makeFile(tree.filePath("top/s1/f.bin"), 300);
        makeFile(tree.filePath("top/s2/f.bin"), 300);
        WindowFixture w;
        w.choose(SizeMode::GreaterThan, "0", "Bytes");
        w.folders().appendRow(QFile::encodeName(tree.filePath("top")));
        // Before top's first sub-folder is entered, take that one away and
        // spoil the bound: the walk skips it, then fails on the other's file.
        const QDir top(tree.filePath("top"));
        QString gone;
        whenHeaderReads(w, "Searching " + top.path(), [&] {
            gone = top.filePath(top.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted).first());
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
