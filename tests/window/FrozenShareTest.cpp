// A share whose server stops answering never stops the window: the search,
// the move, the trash, the save, its dialog and a folder dropped from it wait for it on a
// thread of their own while the window answers, Stop ends the search there,
// closing the window ends the program there, and once the server answers
// again whatever was asked happens.
#include "FrozenShare.h"
#include "FrozenShareSteps.h"
#include "TestFiles.h"
#include "WindowFixture.h"
#include "window/FolderBrowser.h"
#include "window/QtPlatformServices.h"

#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <unistd.h>

namespace {

/// One file action on one file, with the share on one side of it.
struct Case
{
    QString action;  ///< "move", "trash" or "save"
    QString source;  ///< the file the checked row names
    QString target;  ///< the folder it moves into, or the list saved over; empty for the trash
};

Case caseOf(const QString &kind, const QString &local, const QString &share)
{
    if (kind == "move into")
        return {"move", local + "/from/a.bin", share + "/target"};
    if (kind == "move out of")
        return {"move", share + "/from/a.bin", local + "/target"};
    if (kind == "save over a list on")
        return {"save", local + "/from/a.bin", share + "/list.txt"};
    return {"trash", share + "/from/a.bin", {}};
}

/// Checks the one row and scripts the dialogs: the folder, Yes to the trash.
void prepare(WindowFixture &w, const Case &c)
{
    w.results().appendRow(QFile::encodeName(c.source), 5, SizeUnit::Bytes);
    w.results().setChecked(1, true);
    w.services.folderAnswers << QFile::encodeName(c.target);
    w.services.saveAnswers << QFile::encodeName(c.target);
    w.services.messageAnswers << PlatformServices::Yes; // to the trash, or to overwrite the list
    w.services.trashBehaviour = [](const QByteArray &path, QString *) { return ::unlink(path.constData()) == 0; };
}

QPushButton *buttonOf(WindowFixture &w, const Case &c)
{
    if (c.action == "save")
        return w.window.saveButton();
    return c.action == "move" ? w.window.moveButton() : w.window.trashButton();
}

// In a child process: the action on a frozen share; the window is closed as
// soon as a worker waits on it.
int childClosesDuring(const Case &c)
{
    ChildWindow w;
    prepare(w, c);
    QTimer probe;
    whenBlocked(probe, [&] { w.close(); });
    buttonOf(w, c)->click();
    return ChildWindow::returned();
}

// In a child process: a search of `folder`; the parent freezes the share when
// asked to, and the window is closed as soon as a thread waits on it.
int childClosesDuringSearch(bool midSearch, const QString &folder)
{
    ChildWindow w;
    searchWithFreeze(w, folder, midSearch, ChildWindow::askForFreeze, [&] { w.close(); });
    return ChildWindow::returned();
}

} // namespace

class FrozenShareTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FrozenShare> m_share;
    std::unique_ptr<QTemporaryDir> m_local;

    QString seen(const QString &path) const { return m_share->servedPath(path); }

    /// The case's folders and its file, made without the share.
    Case makeCase(const QString &kind)
    {
        const Case c = caseOf(kind, m_local->path(), m_share->mountPoint());
        writeTestFile(seen(c.source), "hello");
        if (c.action == "save")
            writeTestFile(seen(c.target), "hello");
        else if (!c.target.isEmpty())
            QDir().mkpath(seen(c.target));
        return c;
    }

    /// The tree a search meets the share in: one file at the top, listed first,
    /// then so many sub-folders of one file each that the walk has folders left
    /// to read, whatever it read ahead, when that first row is listed. Its
    /// folder and its files, as the share shows them.
    QString makeTree(QStringList &files)
    {
        const QString top = m_share->mountPoint() + "/tree";
        files = QStringList{top + "/top.bin"};
        for (int i = 0; i < 400; ++i)
            files << top + QStringLiteral("/d%1/f.bin").arg(i, 3, 10, QLatin1Char('0'));
        for (const QString &file : files)
            makeFile(seen(file), 5);
        files.sort();
        return top;
    }

    /// Runs this program as a child with `arguments` (the share frozen before
    /// it starts, or once it asks); it closes its window as soon as a thread
    /// waits on the frozen share. It must end right there, the share still
    /// frozen, as a kill would end it: no "Done.", no other dialog.
    void closeInChildEndsIt(const QStringList &arguments)
    {
        QProcess child;
        const auto thawFirst = qScopeGuard([&] { m_share->thaw(); }); // a child stuck on the share can be ended
        child.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + arguments);
        QByteArray line = lineOf(child, patienceMs);
        if (line == "FREEZE\n") {
            m_share->freeze();
            child.write("FROZEN\n");
            QVERIFY(child.waitForBytesWritten(patienceMs));
            line = lineOf(child, patienceMs);
        }
        QCOMPARE(line, QByteArray("BLOCKED\n"));
        QVERIFY2(m_share->frozen(), "the window answered only once the share did");
        QTRY_VERIFY_WITH_TIMEOUT(mainThreadEnded(child.processId()), patienceMs);
        m_share->thaw();
        // It may have ended already, while the events of the wait above ran.
        QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(patienceMs));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray());
    }

    /// How long a step may take before the test calls it a hang: long, for a
    /// loaded machine; a window blocked on the share waits for ever.
    static constexpr int patienceMs = 30000;

private slots:
    void init()
    {
        m_share = std::make_unique<FrozenShare>();
        if (!m_share->unavailable().isEmpty())
            QSKIP(qPrintable(m_share->unavailable()));
        m_local = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        m_share.reset();
        m_local.reset();
    }

    void windowAnswersWhileTheShareIsFrozen_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"move into", "move out of", "trash on", "save over a list on"})
            QTest::newRow(kind) << QString(kind);
    }

    // The window handles an event while a worker waits on the frozen share;
    // the action, let go from there, ends as it would have without the freeze.
    void windowAnswersWhileTheShareIsFrozen()
    {
        QFETCH(QString, kind);
        const Case c = makeCase(kind);
        WindowFixture w;
        w.window.show();
        prepare(w, c);
        bool answered = false;
        QTimer probe;
        whenBlocked(probe, [&] {
            answered = true;
            m_share->thaw();
        });
        m_share->freeze();
        buttonOf(w, c)->click();
        QVERIFY(answered);
        if (c.action == "save") {
            QFile list(seen(c.target));
            QVERIFY(list.open(QIODevice::ReadOnly));
            QCOMPARE(list.readAll(), QFile::encodeName(c.source) + "\r\n");
            QCOMPARE(w.services.messages().size(), 2); // whether to overwrite, and "Done."
            return;
        }
        QVERIFY(!QFile::exists(seen(c.source)));
        if (c.action == "move")
            QCOMPARE(QFile(seen(c.target + "/a.bin")).size(), 5);
        QCOMPARE(w.results().count(), 0);
        QCOMPARE(w.services.messages().size(), c.action == "trash" ? 1 : 0); // the trash's question
    }

    void closeDuringAFrozenActionEndsTheProgram_data() { windowAnswersWhileTheShareIsFrozen_data(); }

    // The program ends at the close while its worker still waits; once the
    // share answers again the file is whole in its old place, no copy bears
    // its name in the folder it was going to, and a list saved over is the old one.
    void closeDuringAFrozenActionEndsTheProgram()
    {
        QFETCH(QString, kind);
        const Case c = makeCase(kind);
        m_share->freeze();
        closeInChildEndsIt({c.action, c.source, c.target});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(QFile(seen(c.source)).size(), 5);
        if (c.action == "move")
            QVERIFY(!QFile::exists(seen(c.target + "/a.bin")));
        if (c.action == "save")
            QCOMPARE(QFile(seen(c.target)).size(), 5);
    }

    void searchOnAShareThatStopsAnswering_data()
    {
        QTest::addColumn<bool>("midSearch");
        QTest::newRow("frozen before Start") << false;
        QTest::newRow("frozen mid-search") << true;
    }

    // The window answers while the search waits on the frozen share, Stop ends
    // the search with "Done." before the share answers again, and afterwards a
    // new search finds every file and nothing left open on the share remains.
    void searchOnAShareThatStopsAnswering()
    {
        QFETCH(bool, midSearch);
        QStringList files;
        const QString tree = makeTree(files);
        WindowFixture w;
        w.window.show();
        bool answered = false;
        bool doneWhileFrozen = false;
        w.services.duringMessage = [&](const FakePlatformServices::Request &) { doneWhileFrozen = m_share->frozen(); };
        searchWithFreeze(w, tree, midSearch, [&] { m_share->freeze(patienceMs / 1000); }, [&] {
            answered = true;
            w.window.startButton()->click(); // Stop
        });
        m_share->thaw();
        QVERIFY2(answered, "the window did not answer while the share was frozen");
        QCOMPARE(w.services.messages(), QStringList{"Done."});
        QVERIFY2(doneWhileFrozen, "\"Done.\" came only once the share answered again");
        w.results().removeAll();
        w.window.startButton()->click();
        QStringList found = w.resultPaths();
        found.sort();
        QCOMPARE(found, files);
        QCOMPARE(w.services.messages(), (QStringList{"Done.", "Done."}));
        QTRY_COMPARE_WITH_TIMEOUT(descriptorsUnder(m_share->mountPoint()), 0, patienceMs);
    }

    void closeDuringAFrozenSearchEndsTheProgram_data() { searchOnAShareThatStopsAnswering_data(); }

    // The program ends at the close while the search waits on the share.
    void closeDuringAFrozenSearchEndsTheProgram()
    {
        QFETCH(bool, midSearch);
        QStringList files;
        const QString tree = makeTree(files);
        closeInChildEndsIt({"search", midSearch ? "mid" : "before", tree});
    }

    void browserAnswersWhileAFolderIsFrozen_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("a frozen folder entered") << false;
        QTest::newRow("a path on the frozen share typed") << true;
    }

    // The browser waits for the share without blocking: it shows that it
    // waits, goes up from there at once, and closes.
    void browserAnswersWhileAFolderIsFrozen()
    {
        QFETCH(bool, typed);
        QVERIFY(QDir().mkpath(m_share->served() + "/inside"));
        const QByteArray share = QFile::encodeName(m_share->mountPoint());
        FolderBrowser browser(QStringLiteral("Please select folder:"), share, [](QWidget *, const QString &, const QString &) {});
        browser.show();
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isWaiting(), 30000);
        m_share->freeze();
        auto *list = browser.findChild<QListWidget *>();
        auto *path = browser.findChild<QLineEdit *>();
        if (typed) {
            path->setText(QString::fromUtf8(share + "/inside"));
            QTest::keyClick(path, Qt::Key_Return);
        } else {
            list->setFocus();
            list->item(0)->setSelected(true);
            QTest::keyClick(list, Qt::Key_Return);
        }
        QVERIFY(browser.isWaiting());
        QTRY_VERIFY_WITH_TIMEOUT(FrozenShare::threadOfThisProcessWaits(), 30000);
        QVERIFY(browser.isWaiting() && browser.isVisible());
        const auto notes = browser.findChildren<QLabel *>();
        QVERIFY(std::any_of(notes.begin(), notes.end(), [](QLabel *l) { return l->isVisible() && l->text().endsWith(u'\u2026'); }));
        for (QPushButton *button : browser.findChildren<QPushButton *>())
            if (button->text() == "&Up")
                button->click();
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isWaiting(), 30000);
        QCOMPARE(browser.folder(), QFile::encodeName(QFileInfo(m_share->mountPoint()).path()));
        QVERIFY(FrozenShare::threadOfThisProcessWaits()); // the answer it no longer waits for
        browser.reject();
        QVERIFY(!browser.isVisible());
        m_share->thaw();
        QVERIFY(browser.chosen().isEmpty());
    }

    // The save's browser opens where the last list was saved; there on the
    // frozen share, it shows, waits and answers, and a cancel closes it.
    void saveBrowserOpensWhileTheLastFolderIsFrozen()
    {
        QtPlatformServices services;
        const QByteArray list = QFile::encodeName(m_share->mountPoint() + "/list.txt");
        const auto answered = [&services](const std::function<void(FolderBrowser &)> &act) {
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget *dialog = QApplication::activeModalWidget();
                if (dialog)
                    poll.stop();
                if (auto *browser = qobject_cast<FolderBrowser *>(dialog))
                    act(*browser);
                else if (dialog)
                    dialog->close(); // not the program's own browser
            });
            poll.start(10);
            return services.saveFileName(QStringLiteral("Save As"), {QStringLiteral("Text Files (*.txt)")});
        };
        QCOMPARE(answered([&](FolderBrowser &browser) {
                     browser.findChild<QLineEdit *>()->setText(QString::fromUtf8(list));
                     browser.accept();
                 }),
                 list);
        m_share->freeze();
        bool waited = false;
        QCOMPARE(answered([&](FolderBrowser &browser) {
                     waited = QTest::qWaitFor([] { return FrozenShare::threadOfThisProcessWaits(); }, patienceMs)
                              && browser.isWaiting();
                     browser.reject();
                 }),
                 QByteArray());
        QVERIFY2(m_share->frozen(), "the browser waited for the share");
        QVERIFY(waited);
    }

    // A folder dragged from the frozen share: the window does not wait to tell
    // whether it is one. The drop is taken, and the folder added once the
    // share answers.
    void folderDroppedFromAFrozenShareIsAddedOnceItAnswers()
    {
        QVERIFY(QDir().mkpath(m_share->served() + "/inside"));
        WindowFixture w;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(m_share->mountPoint() + "/inside")});
        QWidget *list = w.window.folderView()->viewport();
        const QPointF middle = QRectF(list->rect()).center();
        m_share->freeze();
        QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &drop);
        QVERIFY2(m_share->frozen(), "the drop waited for the share");
        QVERIFY(enter.isAccepted() && drop.isAccepted());
        QCOMPARE(w.folders().count(), 0);
        m_share->thaw();
        QTRY_COMPARE_WITH_TIMEOUT(w.folders().count(), 1, patienceMs);
        QCOMPARE(w.folders().text(1), m_share->mountPoint() + "/inside");
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0 && qstrcmp(argv[2], "search") == 0)
        return childClosesDuringSearch(qstrcmp(argv[3], "mid") == 0, QString::fromLocal8Bit(argv[4]));
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0)
        return childClosesDuring({QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                  QString::fromLocal8Bit(argv[4])});
    FrozenShareTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FrozenShareTest.moc"
