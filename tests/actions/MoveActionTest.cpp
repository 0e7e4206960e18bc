#include "ActionFixtures.h"
#include "actions/GoneRows.h"
#include "actions/MoveAction.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace ActionFixtures;

/// The move walk over the result list: which files move and which rows leave.
class MoveActionTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_target;

    QByteArray file(const QByteArray &name, const QByteArray &sub = "from")
    {
        const QByteArray folder = QFile::encodeName(m_dir->path()) + '/' + sub;
        ::mkdir(folder.constData(), 0755);
        const QByteArray path = folder + '/' + name;
        writeFile(path, name);
        return path;
    }

    QByteArray inTarget(const QByteArray &name) const { return m_target + '/' + name; }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_target = QFile::encodeName(m_dir->path()) + "/target";
        QCOMPARE(::mkdir(m_target.constData(), 0755), 0);
    }

    void movesCheckedFilesOnly()
    {
        const QByteArrayList paths{file("a"), file("b"), file("c"), file("d")};
        auto list = makeList(paths, {1, 3, 4});
        int yields = 0;
        const MoveOutcome outcome = moveCheckedToFolder(*list, m_target, [&] { ++yields; }, {});
        QCOMPARE(yields, 4);
        QCOMPARE(outcome.moved, 3);
        QVERIFY(outcome.failures.empty());
        QCOMPARE(rowsOf(*list), QByteArrayList{paths[1]});
        QVERIFY(exists(paths[1]) && !exists(inTarget("b")));
        for (const char *name : {"a", "c", "d"})
            QCOMPARE(readFile(inTarget(name)), QByteArray(name));
    }

    // Rows of files that stayed keep their place; a vanished file's row leaves,
    // since nothing is at its path any more; a folder now at a row's path stays
    // where it is. Each failure is reported once, naming its path.
    void rowsLeaveExactlyWhenTheirFileIsGone()
    {
        const QByteArray taken = file("taken");
        const QByteArray vanished = file("vanished");
        const QByteArray fine = file("fine");
        const QByteArray sameName = file("fine", "other");
        const QByteArray nowAFolder = file("folder");
        writeFile(inTarget("taken"), "occupant");
        ::unlink(vanished.constData());
        QVERIFY(::unlink(nowAFolder.constData()) == 0 && ::mkdir(nowAFolder.constData(), 0755) == 0);
        auto list = makeList({taken, vanished, fine, sameName, nowAFolder}, {1, 2, 3, 4, 5});
        QList<PathFailure> reported;
        const MoveOutcome outcome = moveCheckedToFolder(
            *list, m_target, {}, [&](const PathFailure &f) { reported << f; });
        QCOMPARE(reported.size(), 4);
        QCOMPARE(reported[3].path, nowAFolder);
        QVERIFY2(reported[3].reason.contains("folder, not a file"), qPrintable(reported[3].reason));
        QCOMPARE(outcome.moved, 1);
        QCOMPARE(rowsOf(*list), (QByteArrayList{taken, sameName, nowAFolder}));
        QVERIFY(list->checked(1) && list->checked(2) && list->checked(3));
        QVERIFY(!exists(inTarget("folder")));
        QCOMPARE(readFile(inTarget("taken")), QByteArray("occupant"));
        QCOMPARE(readFile(taken), QByteArray("taken"));
        QCOMPARE(readFile(inTarget("fine")), QByteArray("fine"));
        QCOMPARE(readFile(sameName), QByteArray("fine"));
    }

    // Another action changes the list during a yield: the walk still handles
    // exactly the rows that stood when it started and are still there.
    void rowsChangedDuringTheWalkNeverMoveTheWrongFile()
    {
        const QByteArrayList paths{file("a"), file("b"), file("c"), file("d"), file("e")};
        auto list = makeList(paths, {1, 2, 3, 4, 5});
        const QByteArray late = file("late");
        int yields = 0;
        const auto yield = [&] {
            if (++yields != 2)
                return;
            list->removePositions({1, 4}); // a (done) and d (not yet reached)
            list->appendRow(late, 0, SizeUnit::Bytes);
            list->flush();
            list->setChecked(list->count(), true);
        };
        const MoveOutcome outcome = moveCheckedToFolder(*list, m_target, yield, {});
        QCOMPARE(outcome.moved, 4);
        for (const char *name : {"a", "b", "c", "e"})
            QVERIFY2(exists(inTarget(name)), name);
        QVERIFY(exists(paths[3]) && !exists(inTarget("d")));
        QVERIFY(exists(late) && !exists(inTarget("late")));
        QCOMPARE(rowsOf(*list), QByteArrayList{late});
    }

    void checkStateIsReadWhenTheWalkReachesTheRow()
    {
        const QByteArrayList paths{file("a"), file("b")};
        auto list = makeList(paths, {1});
        int yields = 0;
        const auto yield = [&] {
            if (++yields == 1) {
                list->setChecked(1, false);
                list->setChecked(2, true);
            }
        };
        moveCheckedToFolder(*list, m_target, yield, {});
        QVERIFY(exists(paths[0]));
        QVERIFY(exists(inTarget("b")));
        QCOMPARE(rowsOf(*list), QByteArrayList{paths[0]});
    }

    // A row's file counts as gone only when nothing is at its path; a path
    // that cannot be looked up now (denied, a loop) or is too long to take
    // whole still names a file that is there.
    void fileIsGoneOnlyWhenNothingIsThere_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<bool>("gone");
        QTest::newRow("removed") << QByteArray("removed") << true;
        QTest::newRow("a dangling link") << QByteArray("dangling") << false;
        QTest::newRow("its folder is now a file") << QByteArray("folder is a file") << true;
        QTest::newRow("its folder is a link loop") << QByteArray("loop") << false;
        QTest::newRow("its folder shut to this user") << QByteArray("shut") << false;
        QTest::newRow("5,000-byte path") << QByteArray("long") << false;
        QTest::newRow("5,000-byte path, removed") << QByteArray("long removed") << true;
    }

    void fileIsGoneOnlyWhenNothingIsThere()
    {
        QFETCH(QByteArray, state);
        QFETCH(bool, gone);
        const QByteArray base = QFile::encodeName(m_dir->path());
        const QByteArray folder = state.startsWith("long") ? deepFolder(base, 5000) : base + "/f";
        ::mkdir(folder.constData(), 0700);
        const QByteArray path = folder + "/file";
        QVERIFY(writeFile(path, "here"));
        if (state.endsWith("removed")) {
            const int at = openPath(folder, O_PATH | O_DIRECTORY);
            QCOMPARE(::unlinkat(at, "file", 0), 0);
            ::close(at);
        }
        if (state == "dangling")
            QVERIFY(::unlink(path.constData()) == 0 && ::symlink("nowhere", path.constData()) == 0);
        if (state == "folder is a file" || state == "loop")
            QCOMPARE(::rename(folder.constData(), (folder + ".old").constData()), 0);
        if (state == "folder is a file")
            QVERIFY(writeFile(folder, "a file"));
        if (state == "loop")
            QCOMPARE(::symlink("f", folder.constData()), 0);
        if (state == "shut" && ::geteuid() == 0)
            QCOMPARE(::seteuid(65534), 0); // root may look into any folder
        const bool found = fileIsGone(path);
        if (state == "shut" && ::geteuid() == 65534)
            QCOMPARE(::seteuid(0), 0);
        QCOMPARE(found, gone);
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), m_dir->path()});
    }

    void noCheckedRowChangesNothing()
    {
        const QByteArrayList paths{file("a"), file("b")};
        auto list = makeList(paths, {});
        const MoveOutcome outcome = moveCheckedToFolder(*list, m_target, {}, {});
        QCOMPARE(outcome.moved, 0);
        QCOMPARE(rowsOf(*list), paths);
        QVERIFY(exists(paths[0]) && exists(paths[1]));
    }
};

QTEST_GUILESS_MAIN(MoveActionTest)
#include "MoveActionTest.moc"
