/*
 * Tests the freedesktop.org home trash through trashFile, and sendCheckedToTrash over a result
 * list with a fake platform whose trash, by default, is that same real trashFile. main makes a
 * temporary home and points HOME and XDG_DATA_HOME at it before any test runs, so every trashed
 * file lands under g_home and is removed with it at the end. init resets the fake services before
 * each test, so queued answers and recorded requests never carry over. The list tests check three
 * things together: which rows the list keeps, what reached the fake's trash, and what exists on
 * disk afterwards.
 */
#include "ActionFixtures.h"
#include "FakePlatformServices.h"
#include "TrashEntry.h"
#include "actions/FreedesktopTrash.h"
#include "actions/TrashAction.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <unistd.h>

using namespace ActionFixtures;

namespace {
/// The temporary home whose trash the tests use.
QByteArray g_home;
}

/// The freedesktop.org trash in the home trash, and the trash action over the result list.
class TrashTest final : public QObject
{
    Q_OBJECT

private:
    // Rebuilt by init before each test; its messageAnswers queue supplies the Yes or No for the
    // one confirmation question.
    FakePlatformServices m_services;

    // Matches the XDG_DATA_HOME that main sets, so this is the trash trashFile writes to unless a
    // test changes that variable.
    static QByteArray trashDir() { return g_home + "/.local/share/Trash"; }

    // Each test's files go into the shared g_home/files folder, created on first use; mkdir
    // failing because it already exists is ignored. The file's content is its own name, so
    // contents differ between files.
    static QByteArray file(const QByteArray &name)
    {
        const QByteArray folder = g_home + "/files";
        ::mkdir(folder.constData(), 0755);
        writeFile(folder + '/' + name, name);
        return folder + '/' + name;
    }

    // Returns an all-zero stat when the path cannot be opened, so a missing path has st_ino 0 and
    // never matches a real file. O_NOFOLLOW makes a symbolic link report itself rather than its
    // target.
    static struct stat statOf(const QByteArray &path)
    {
        struct stat info = {};
        const int fd = openPath(path, O_PATH | O_NOFOLLOW);
        if (fd >= 0) {
            ::fstat(fd, &info);
            ::close(fd);
        }
        return info;
    }

private slots:
    // Trashing goes to the real trashFile by default, so trashed files really leave their folders
    // and the exists checks mean something; single tests swap in their own behaviour.
    void init()
    {
        m_services = FakePlatformServices();
        m_services.trashBehaviour = trashFile;
    }

    // Wherever the file is and whatever its name, it lands in files/ with an
    // info file whose Path= gives back its exact bytes.
    void trashedFileCanBeRestored_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("pathLength");
        QTest::addColumn<QByteArray>("inTrash");
        QTest::newRow("plain") << QByteArray("plain.txt") << 0 << QByteArray("plain.txt");
        QTest::newRow("blank and percent") << QByteArray("a b%20c.txt") << 0 << QByteArray("a b%20c.txt");
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe.bin") << 0 << QByteArray("\xff\xfe.bin");
        // The folder comes from deepFolder, so the whole path is about 5,000 bytes, well past what
        // one path string handed to a single call can usually hold.
        QTest::newRow("5,000-byte path") << QByteArray("deep.txt") << 5000 << QByteArray("deep.txt");
        // The test first trashes another file of this name, so this one must get a different name
        // in files/; the ".2" ending of inTrash is what triggers that setup.
        QTest::newRow("name taken in the trash") << QByteArray("taken.txt") << 0 << QByteArray("taken.txt.2");
        // 250 bytes of "n" plus ".txt" is 254 bytes. The expected 245-byte name leaves room for
        // its info file: 245 plus the 10 bytes of ".trashinfo" is 255.
        QTest::newRow("name as long as names go")
            << QByteArray(250, 'n') + ".txt" << 0 << QByteArray(245, 'n');
        // 244 bytes plus a two-byte character is 246, one past the 245 limit. The expected name
        // keeps only the 244 bytes, so the character is dropped whole rather than split, and the
        // extension goes too.
        QTest::newRow("cut before a whole character")
            << QByteArray(244, 'n') + "\xc3\xa9.txt" << 0 << QByteArray(244, 'n');
    }

    void trashedFileCanBeRestored()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, pathLength);
        QFETCH(QByteArray, inTrash);
        const QByteArray folder = pathLength > 0 ? deepFolder(g_home, pathLength) : g_home + "/files";
        ::mkdir(folder.constData(), 0755);
        const QByteArray path = folder + '/' + name;
        QVERIFY(writeFile(path, name));
        // Only the "name taken" row expects a ".2" name; the earlier file lives in its own folder,
        // so its info file names a different Path=.
        if (inTrash.endsWith(".2")) { // an earlier file of that name is in the trash
            const QByteArray earlier = g_home + "/earlier";
            QVERIFY(::mkdir(earlier.constData(), 0755) == 0 && writeFile(earlier + '/' + name, "earlier"));
            // The earlier file is trashed with no reason pointer, and the test relies on that
            // being accepted.
            QVERIFY(trashFile(earlier + '/' + name, nullptr));
        }
        // Taken before trashing. The same inode and device afterwards shows the file was moved
        // within its file system, not copied and deleted.
        const struct stat before = statOf(path);
        QString reason;
        QVERIFY2(trashFile(path, &reason), qPrintable(reason));
        QVERIFY(!exists(path));
        const struct stat after = statOf(trashDir() + "/files/" + inTrash);
        QVERIFY(after.st_ino == before.st_ino && after.st_dev == before.st_dev);
        const QByteArray info = readFile(trashDir() + "/info/" + inTrash + ".trashinfo");
        // Compares the percent-decoded Path= with the original bytes, so blanks, literal "%20" and
        // non-UTF-8 bytes must all come back exactly.
        const QString problem = TrashEntry::infoProblem(info, path);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A file that cannot go stays whole, leaves no info file behind, and is
    // named once in a short text with its cause.
    void fileThatCannotGoStays_data()
    {
        QTest::addColumn<QByteArray>("what");
        QTest::addColumn<QString>("cause");
        QTest::newRow("missing file") << QByteArray("missing") << QStringLiteral("No such file");
        QTest::newRow("folder") << QByteArray("folder") << QStringLiteral("it is a folder");
        QTest::newRow("trash folder is a file") << QByteArray("blocked trash")
                                                 << QStringLiteral("Not a directory");
        // A path that does not start at the root must be refused outright, not resolved against
        // the working folder.
        QTest::newRow("not a whole path") << QByteArray("relative") << QStringLiteral("not a valid path");
    }

    void fileThatCannotGoStays()
    {
        QFETCH(QByteArray, what);
        QFETCH(QString, cause);
        const QByteArray folder = g_home + "/stays";
        ::mkdir(folder.constData(), 0755);
        QByteArray path = folder + "/" + what;
        if (what == "folder")
            QVERIFY(::mkdir(path.constData(), 0755) == 0);
        else if (what != "missing")
            QVERIFY(writeFile(path, "stays"));
        const QByteArray data = g_home + "/.local/share";
        // XDG_DATA_HOME is pointed at a folder whose Trash entry is a regular file, so the trash
        // folders cannot be created there.
        if (what == "blocked trash") {
            // Another data folder, whose Trash is a file: the trash cannot be made.
            QVERIFY(::mkdir((g_home + "/blocked").constData(), 0755) == 0 || errno == EEXIST);
            QVERIFY(writeFile(g_home + "/blocked/Trash", "not a folder"));
            ::setenv("XDG_DATA_HOME", (g_home + "/blocked").constData(), 1);
        }
        if (what == "relative")
            path = "stays/relative";
        // Counted before the attempt, so any info file left behind by a failed move shows up as a
        // change in size.
        const QByteArrayList infoBefore = namesIn(trashDir() + "/info");
        QString reason;
        const bool trashed = trashFile(path, &reason);
        ::setenv("XDG_DATA_HOME", data.constData(), 1);
        // XDG_DATA_HOME was put back just above, before any check can return early. A failing row
        // therefore still leaves later tests on the home trash.
        QVERIFY(!trashed);
        QVERIFY2(reason.contains(cause), qPrintable(reason));
        // The reason must name the path exactly once, as decoded from its bytes.
        QCOMPARE(reason.count(QFile::decodeName(path)), 1);
        // A missing file has nothing to keep, and the relative path was never a real file, so only
        // the other rows check that the file is still there.
        if (what != "missing" && what != "relative")
            QVERIFY(exists(path));
        QCOMPARE(namesIn(trashDir() + "/info").size(), infoBefore.size());
        // Nothing may be half-made inside the blocked data folder, even though Trash there is a
        // file.
        QVERIFY(!exists(g_home + "/blocked/Trash/info"));
    }

    void checkedFilesGoAfterOneQuestion()
    {
        const QByteArrayList paths{file("one"), file("two"), file("three")};
        // Rows given to makeList count from 1, so rows 1 and 3 are paths[0] and paths[2].
        auto list = makeList(paths, {1, 3});
        m_services.messageAnswers.enqueue(PlatformServices::Yes);
        int yields = 0;
        const TrashOutcome outcome = sendCheckedToTrash(*list, m_services, [&] { ++yields; });
        // With three rows and two of them checked, the callback is expected three times.
        QCOMPARE(yields, 3);
        const auto messages = m_services.of(QStringLiteral("message"));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].style, int(PlatformServices::YesNo));
        // The single YesNo question states how many files are checked and names the first of them.
        QVERIFY(messages[0].text.contains(QStringLiteral("2 checked files")));
        QVERIFY(messages[0].text.contains(QFile::decodeName(paths[0])));
        QCOMPARE(m_services.trashed, (QByteArrayList{paths[0], paths[2]}));
        QCOMPARE(outcome.trashed, 2);
        QCOMPARE(rowsOf(*list), QByteArrayList{paths[1]});
        QVERIFY(!exists(paths[0]) && exists(paths[1]) && !exists(paths[2]));
    }

    // Two adjacent checked rows: if removing row 2 shifted the rest up before row 3 went, the
    // original row 4 would be lost instead.
    void rowsTwoAndThreeOfFive()
    {
        const QByteArrayList paths{file("r1"), file("r2"), file("r3"), file("r4"), file("r5")};
        auto list = makeList(paths, {2, 3});
        m_services.messageAnswers.enqueue(PlatformServices::Yes);
        // An empty callback must be accepted where no progress hook is wanted.
        sendCheckedToTrash(*list, m_services, {});
        QCOMPARE(rowsOf(*list), (QByteArrayList{paths[0], paths[3], paths[4]}));
    }

    void answerNoChangesNothing()
    {
        const QByteArrayList paths{file("n1"), file("n2")};
        auto list = makeList(paths, {1, 2});
        m_services.messageAnswers.enqueue(PlatformServices::No);
        const TrashOutcome outcome = sendCheckedToTrash(*list, m_services, {});
        QVERIFY(!outcome.confirmed);
        QVERIFY(m_services.of(QStringLiteral("trash")).isEmpty());
        QCOMPARE(rowsOf(*list), paths);
        // Answering No also leaves the check marks in place, not just the rows.
        QVERIFY(list->checked(1) && list->checked(2));
        QVERIFY(exists(paths[0]) && exists(paths[1]));
    }

    void noCheckedRowAsksNothing()
    {
        const QByteArrayList paths{file("u1")};
        auto list = makeList(paths, {});
        // Nothing is queued in messageAnswers, so asking a question here would have no answer; the
        // test expects no request of any kind.
        sendCheckedToTrash(*list, m_services, {});
        QVERIFY(m_services.requests.isEmpty());
        QCOMPARE(rowsOf(*list), paths);
    }

    // A file that stays keeps its row; one that had vanished loses its row; a
    // folder now at a row's path is not taken; all are named in one message
    // after the list is updated.
    void filesThatCouldNotGoAreNamedInOneMessage()
    {
        const QByteArray stays = file("stays"), goes = file("goes"), vanished = file("vanished");
        const QByteArray folder = file("folder");
        ::unlink(vanished.constData());
        // The file is replaced by a folder at the same path, so the row now points at something
        // the action must refuse.
        QVERIFY(::unlink(folder.constData()) == 0 && ::mkdir(folder.constData(), 0755) == 0);
        m_services.trashBehaviour = [&](const QByteArray &path, QString *reason) {
            if (path != stays)
                return trashFile(path, reason);
            *reason = QStringLiteral("no trash on this file system");
            return false;
        };
        auto list = makeList({stays, goes, vanished, folder}, {1, 2, 3, 4});
        m_services.messageAnswers.enqueue(PlatformServices::Yes);
        const TrashOutcome outcome = sendCheckedToTrash(*list, m_services, {});
        // The three failures are stays, refused by the fake trash; vanished, which is gone; and
        // folder. Only goes succeeds.
        QCOMPARE(outcome.failures.size(), 3u);
        // A vanished file loses its row, while the refused file and the folder keep theirs.
        QCOMPARE(rowsOf(*list), (QByteArrayList{stays, folder}));
        QVERIFY(exists(stays) && exists(folder));
        const auto messages = m_services.of(QStringLiteral("message"));
        // The first message is the question and the second is the one failure report, sent after
        // the list was updated.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[1].style, int(PlatformServices::Exclamation));
        QVERIFY(messages[1].text.contains(QFile::decodeName(stays)));
        QVERIFY(messages[1].text.contains(QFile::decodeName(vanished)));
        QVERIFY(messages[1].text.contains(QFile::decodeName(folder) + " to the trash: it is a folder"));
        QVERIFY(!messages[1].text.contains(QFile::decodeName(goes)));
    }

    // The trash said it took the file: its row leaves even when a look at the
    // path afterwards cannot tell that it is gone (here the file seems to stay).
    void rowOfATrashedFileLeaves()
    {
        const QByteArray seemsToStay = file("seems"), unchecked = file("unchecked");
        // Reports success without touching the file, so the file is still on disk when the action
        // looks afterwards.
        m_services.trashBehaviour = [](const QByteArray &, QString *) { return true; };
        auto list = makeList({seemsToStay, unchecked}, {1});
        m_services.messageAnswers.enqueue(PlatformServices::Yes);
        const TrashOutcome outcome = sendCheckedToTrash(*list, m_services, {});
        // The row leaves on the trash's word alone, even though the path still exists.
        QCOMPARE(outcome.rowsRemoved, 1);
        QCOMPARE(rowsOf(*list), QByteArrayList{unchecked});
        QCOMPARE(m_services.of(QStringLiteral("message")).size(), 1); // the question, no failure
    }
};

int main(int argc, char **argv)
{
    // mkdtemp replaces the X characters in place, so the array must be writable and becomes the
    // home's path.
    char pattern[] = "/tmp/dunmarrow-trash-home-XXXXXX";
    // Exit status 3 marks a failure before any test could run.
    if (!::mkdtemp(pattern))
        return 3;
    // HOME and XDG_DATA_HOME are set before the application and the tests exist, so nothing can
    // read the real home's trash first.
    g_home = pattern;
    ::setenv("HOME", pattern, 1);
    ::setenv("XDG_DATA_HOME", (g_home + "/.local/share").constData(), 1);
    QCoreApplication app(argc, argv);
    TrashTest test;
    const int failed = QTest::qExec(&test, argc, argv);
    // The whole temporary home, with its trash, is removed whatever the result.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QFile::decodeName(g_home)});
    // qExec returns the number of failed tests, which becomes the exit status.
    return failed;
}

#include "TrashTest.moc"
