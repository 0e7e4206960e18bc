// The result list's buttons through the whole window with scripted dialogs.
#include "WindowFixture.h"

#include <QtTest>

namespace {
// The message breaks its lines with bare carriage returns.
const QString copiedMessage = QStringLiteral(
    "Results have been copied to the clipboard.\r\rClick a text area where you normally type and press Ctrl+V to paste the clipboard.");

// An unreadable file gives a marker instead of empty bytes, so it cannot pass for an empty file.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

class ResultButtonsTest final : public QObject
{
    Q_OBJECT

private slots:
    void filtersAskThenRemoveIgnoringCaseAndEndWithTheArrow()
    {
        WindowFixture w;
        w.results().appendRow("/a/notes.txt", 1, SizeUnit::Bytes);
        w.results().appendRow("/Txt/b.doc", 2, SizeUnit::Bytes);
        w.results().appendRow("/a/b.doc", 3, SizeUnit::Bytes);
        // "TXT" matches "notes.txt" and the folder "/Txt/", so case is ignored and any part of the
        // path counts.
        w.services.inputAnswers << "TXT";
        w.window.clearContainingButton()->click();
        QCOMPARE(w.services.of("input").first().text, QString("Remove entries containing: "));
        QCOMPARE(w.services.of("input").first().title, QString("Dunmarrow"));
        QCOMPARE(w.resultPaths(), QStringList{"/a/b.doc"});
        // After a filter has run, the pointer is left at 1.
        QCOMPARE(w.window.mousePointer(), 1);

        // "zzz" occurs in no path, so removing entries not containing it empties the list.
        w.services.inputAnswers << "zzz";
        w.window.clearNotContainingButton()->click();
        QCOMPARE(w.services.of("input").last().text, QString("Remove entries not containing: "));
        QCOMPARE(w.results().count(), 0);
    }

    void cancelledFilterChangesNothingNotEvenThePointer()
    {
        WindowFixture w;
        w.results().appendRow("/a/b.doc", 3, SizeUnit::Bytes);
        w.window.clearNotContainingButton()->click(); // no scripted answer: the box is cancelled
        QCOMPARE(w.results().count(), 1);
        QCOMPARE(w.window.mousePointer(), 0);
        // Clear asks nothing and shows no message.
        w.window.clearButton()->click();
        QCOMPARE(w.results().count(), 0);
        QVERIFY(w.services.messages().isEmpty());
    }

    void saveWritesEveryPathWithCrLfAndSaysDone()
    {
        WindowFixture w;
        QTemporaryDir dir;
        // Only row 1 is checked, yet both paths are written, so save does not look at the checks.
        // The second row is 3 << 20 = 3,145,728 bytes.
        w.results().appendRow("/a/one.txt", 1024, SizeUnit::KB);
        w.results().appendRow("/b c/two.log", 3 << 20, SizeUnit::MB);
        w.results().setChecked(1, true);
        const QString path = dir.filePath("results");
        w.services.saveAnswers << QFile::encodeName(path);
        w.window.saveButton()->click();
        const auto save = w.services.of("save").first();
        QCOMPARE(save.text, QString("Save"));
        QCOMPARE(save.title, QString("Text Files (*.txt);;All Files (*)"));
        // Every row ends with CR LF, the last one included, and only paths are written, never
        // sizes.
        QCOMPARE(contentOf(path), QByteArray("/a/one.txt\r\n/b c/two.log\r\n"));
        QCOMPARE(w.services.messages(), QStringList{"Done."});
        QCOMPARE(w.window.mousePointer(), 0);
    }

    void overwriteIsAskedAndNoLeavesTheFile()
    {
        WindowFixture w;
        QTemporaryDir dir;
        const QString path = dir.filePath("old.txt");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("keep me");
        old.close();
        w.results().appendRow("/x", 1, SizeUnit::Bytes);
        w.services.saveAnswers << QFile::encodeName(path);
        // The first overwrite question is answered No and the second Yes, so the file is kept and
        // then replaced.
        w.services.messageAnswers << PlatformServices::No;
        w.window.saveButton()->click();
        QCOMPARE(w.services.messages(), QStringList{"Are you sure you wish to overwrite " + path + " ?"});
        QCOMPARE(w.services.of("message").first().style, 4);
        QCOMPARE(contentOf(path), QByteArray("keep me"));

        w.services.saveAnswers << QFile::encodeName(path);
        w.services.messageAnswers << PlatformServices::Yes;
        w.window.saveButton()->click();
        QCOMPARE(contentOf(path), QByteArray("/x\r\n"));
        QCOMPARE(w.services.messages().last(), QString("Done."));
    }

    void emptyListGivesAnEmptyFile()
    {
        WindowFixture w;
        QTemporaryDir dir;
        // An empty list still creates the file, at 0 bytes.
        w.services.saveAnswers << QFile::encodeName(dir.filePath("empty.txt"));
        w.window.saveButton()->click();
        QFileInfo info(dir.filePath("empty.txt"));
        QVERIFY(info.exists());
        QCOMPARE(info.size(), 0);
    }

    void unopenableFileGivesOneReportAndNoDone()
    {
        WindowFixture w;
        QTemporaryDir dir;
        w.results().appendRow("/x", 1, SizeUnit::Bytes);
        w.results().appendRow("/y", 1, SizeUnit::Bytes);
        // The folder does not exist, so the file cannot be opened.
        w.services.saveAnswers << QFile::encodeName(dir.filePath("no/such/folder/out.txt"));
        w.window.saveButton()->click();
        const QStringList messages = w.services.messages();
        QCOMPARE(messages.size(), 1);
        // There is one message for both rows and no "Done." after it.
        QVERIFY(messages.first().contains("PushButton2_Click at line 132"));
        QCOMPARE(w.window.mousePointer(), 0);
    }

    void copyPutsCheckedRowsAlignedThenSaysSo()
    {
        WindowFixture w;
        // The second argument is in bytes and is shown in the given unit, so 1024 becomes "1 KB".
        w.results().appendRow("/a.txt", 1024, SizeUnit::KB);
        w.results().appendRow("/longer/b.txt", 12 * 1024, SizeUnit::KB);
        w.results().appendRow("/x/c.txt", 300 * 1024, SizeUnit::KB);
        w.results().setChecked(1, true);
        w.results().setChecked(3, true);
        w.window.copyButton()->click();
        // Paths are padded with spaces to 13 characters, the length of "/longer/b.txt", even
        // though that row is not checked. A tab and the size follow, and each line ends with CR
        // LF.
        QCOMPARE(w.services.clipboard, QString("/a.txt       \t1 KB\r\n/x/c.txt     \t300 KB\r\n"));
        QCOMPARE(w.services.messages(), QStringList{copiedMessage});
    }

    void copyOfAnEmptyListLeavesTheClipboardButStillSaysSo()
    {
        WindowFixture w;
        // With no rows, nothing is written to the clipboard and no clipboard record is made, yet
        // the copied message is still shown.
        w.services.clipboard = "before";
        w.window.copyButton()->click();
        QCOMPARE(w.services.clipboard, QString("before"));
        QVERIFY(w.services.of("clipboard").isEmpty());
        QCOMPARE(w.services.messages(), QStringList{copiedMessage});
    }
};

QTEST_MAIN(ResultButtonsTest)
#include "ResultButtonsTest.moc"
