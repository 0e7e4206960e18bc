// The trash and move buttons through the whole window with scripted dialogs.
#include "WindowFixture.h"

#include <QtTest>
#include <unistd.h>

class FileActionButtonsTest final : public QObject
{
    Q_OBJECT

private:
    /// Three files in a fresh folder, each in the result list; rows 1 and 3 checked.
    static void fill(WindowFixture &w, const QTemporaryDir &dir)
    {
        // Each file is 5 bytes long and listed under its path bytes from QFile::encodeName, so
        // every row names a real file.
        for (const char *name : {"one.txt", "two.txt", "three.txt"}) {
            makeFile(dir.filePath(name), 5);
            w.results().appendRow(QFile::encodeName(dir.filePath(name)), 5, SizeUnit::Bytes);
        }
        w.results().setChecked(1, true);
        w.results().setChecked(3, true);
    }

private slots:
    void trashAsksOnceAndKeepsTheRowOfAFileThatStayed()
    {
        WindowFixture w;
        QTemporaryDir dir;
        fill(w, dir);
        // The desktop's trash takes one.txt but refuses three.txt.
        w.services.trashBehaviour = [](const QByteArray &path, QString *reason) {
            if (path.endsWith("three.txt")) {
                *reason = "no trash on this file system";
                return false;
            }
            return ::unlink(path.constData()) == 0;
        };
        // One Yes answers the confirmation; the later report about three.txt takes no answer.
        w.services.messageAnswers << PlatformServices::Yes;
        w.window.trashButton()->click();
        const auto messages = w.services.of("message");
        // The confirmation comes first and names one.txt; the report of the refusal follows and
        // names three.txt.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).style, 4);
        QVERIFY(messages.at(0).text.contains(dir.filePath("one.txt")));
        QVERIFY(messages.at(1).text.contains(dir.filePath("three.txt")));
        // one.txt is gone along with its row; two.txt was never checked and three.txt stayed on
        // disk, so both rows remain.
        QCOMPARE(w.resultPaths(), (QStringList{dir.filePath("two.txt"), dir.filePath("three.txt")}));
    }

    void trashAnsweredNoChangesNothing()
    {
        WindowFixture w;
        QTemporaryDir dir;
        fill(w, dir);
        // With no answer queued the confirmation is not a Yes, so no trash request is made and
        // every row and file stays.
        w.window.trashButton()->click();
        QVERIFY(w.services.of("trash").isEmpty());
        QCOMPARE(w.results().count(), 3);
        QVERIFY(QFile::exists(dir.filePath("one.txt")));
    }

    void moveReportsACollisionWithItsFileAndKeepsThatRow()
    {
        WindowFixture w;
        QTemporaryDir dir;
        QTemporaryDir target;
        fill(w, dir);
        // 99 bytes rather than 5, so a replaced file would show a different size.
        makeFile(target.filePath("three.txt"), 99); // already there: never replaced
        // The scripted folder dialog returns the target folder's path bytes as the destination.
        w.services.folderAnswers << QFile::encodeName(target.path());
        w.window.moveButton()->click();
        QCOMPARE(w.services.of("folder").first().text, QString("Please select folder:"));
        const QStringList messages = w.services.messages();
        QCOMPARE(messages.size(), 1);
        // The report carries these fixed words and ends with the path of the file that collided.
        QVERIFY(messages.first().contains("PushButton8_Click at line 126\r\r"));
        QVERIFY(messages.first().endsWith("\r\rFile: " + dir.filePath("three.txt")));
        QVERIFY(QFile::exists(target.filePath("one.txt")));
        QVERIFY(!QFile::exists(dir.filePath("one.txt")));
        QCOMPARE(QFileInfo(target.filePath("three.txt")).size(), 99);
        QVERIFY(QFile::exists(dir.filePath("three.txt")));
        QCOMPARE(w.resultPaths(), (QStringList{dir.filePath("two.txt"), dir.filePath("three.txt")}));
        // The pointer is set back to 0 after a collision, and below after a cancel too.
        QCOMPARE(w.window.mousePointer(), 0);
    }

    void cancelledMoveChangesNothing()
    {
        WindowFixture w;
        QTemporaryDir dir;
        fill(w, dir);
        // With no folder answer queued the dialog counts as cancelled.
        w.window.moveButton()->click();
        QCOMPARE(w.results().count(), 3);
        QVERIFY(w.services.messages().isEmpty());
        QCOMPARE(w.window.mousePointer(), 0);
    }
};

QTEST_MAIN(FileActionButtonsTest)
#include "FileActionButtonsTest.moc"
