/*
 * Drives a FolderBrowser over a fixture folder whose names include bytes that are not UTF-8, and
 * checks that it hands back exactly those bytes. initTestCase builds the tree once for every row
 * and cleanupTestCase removes it by raw path. Each data row lists scripted steps that perform
 * turns into typing, selections, keys and button clicks. After each step the test waits until the
 * browser is idle, then compares the refusals, visibility, chosen path and listed folder with the
 * row.
 */
#include "window/FolderBrowser.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class FolderBrowserTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void browserGivesTheExactBytes_data();
    void browserGivesTheExactBytes();

private:
    QByteArray root() const { return QFile::encodeName(m_dir.path()); }
    void perform(FolderBrowser &browser, const QByteArray &step);

    // A parent comes before its child so mkdir succeeds in this order; cleanup walks it backwards.
    // The two "two" names differ only in a byte that is not UTF-8, so both show the same text.
    const QByteArrayList folders{"plain", "caf\xe9", "caf\xe9/\xff", "two\xe9", "two\xe8", ".hidden"};
    QTemporaryDir m_dir;
};

void FolderBrowserTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const QByteArray &name : folders)
        QCOMPARE(::mkdir((root() + '/' + name).constData(), 0755), 0);
    // close on a failed open returns -1, so this check also fails when the file could not be
    // created.
    for (const QByteArray &name : {QByteArray("file"), QByteArray("list\xe9.txt")})
        QVERIFY(::close(::open((root() + '/' + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)) == 0);
}

// QTemporaryDir removes by text, which cannot name these folders.
void FolderBrowserTest::cleanupTestCase()
{
    ::unlink((root() + "/list\xe9.txt").constData());
    // Reverse order removes each child before its parent, since rmdir fails on a folder that is
    // not empty.
    for (auto name = folders.crbegin(); name != folders.crend(); ++name)
        ::rmdir((root() + '/' + *name).constData());
}

// "type T": the path line replaced by T, a leading "/" meaning the fixture
// folder ("append T": T typed after what it shows); "select N": the listed
// entry named N selected; "key K"; "choose": Choose or Save pressed.
void FolderBrowserTest::perform(FolderBrowser &browser, const QByteArray &step)
{
    // The text after the first space; "choose" has no space, so the whole step comes back, unused.
    const QByteArray argument = step.mid(step.indexOf(' ') + 1);
    auto *path = browser.findChild<QLineEdit *>();
    auto *list = browser.findChild<QListWidget *>();
    if (step.startsWith("type ") || step.startsWith("append ")) {
        path->setFocus();
        // Ctrl+A selects the whole line so the typed text replaces it; End puts the cursor after
        // the current text for "append".
        QTest::keyClick(path, step.startsWith("type ") ? Qt::Key_A : Qt::Key_End,
                        step.startsWith("type ") ? Qt::ControlModifier : Qt::NoModifier);
        // The path is turned into text before typing, so a byte that is not UTF-8 arrives as
        // U+FFFD, as a user would see and type it.
        for (const QChar typed : QString::fromUtf8(argument.startsWith('/') ? root() + argument : argument))
            QTest::sendKeyEvent(QTest::Click, path, Qt::Key_unknown, QString(typed), Qt::NoModifier);
    } else if (step.startsWith("select ")) {
        list->setFocus();
        // Names that read alike match the same display text, so only the item whose stored bytes
        // equal the argument stays selected; a name not listed, like ".hidden", selects nothing.
        const QList<QListWidgetItem *> items = list->findItems(QFile::decodeName(argument), Qt::MatchExactly);
        for (QListWidgetItem *item : items)
            item->setSelected(item->data(Qt::UserRole).toByteArray() == argument);
    } else if (step.startsWith("key ")) {
        const auto key = argument == "Return"   ? Qt::Key_Return
                         : argument == "Escape" ? Qt::Key_Escape
                                                : Qt::Key_Backspace;
        QTest::keyClick(browser.focusWidget(), key);
    } else {
        // Each button in the accept role is clicked, which covers both Choose and Save.
        for (QPushButton *button : browser.findChildren<QPushButton *>())
            if (browser.findChild<QDialogButtonBox *>()->buttonRole(button) == QDialogButtonBox::AcceptRole)
                QTest::mouseClick(button, Qt::LeftButton);
    }
}

void FolderBrowserTest::browserGivesTheExactBytes_data()
{
    QTest::addColumn<QByteArrayList>("steps");
    QTest::addColumn<QByteArray>("chosen");  // below the fixture folder; "-": nothing
    QTest::addColumn<bool>("refused");       // the user told why, the browser still open
    QTest::addColumn<QByteArray>("folder");  // listed at the end, below the fixture folder
    QTest::addColumn<bool>("naming");        // a file to save into, not a folder
    const QByteArray bad = "\xef\xbf\xbd";   // U+FFFD, as a byte that is not UTF-8 reads
    // The lambda reads naming by reference, so every row added after it becomes true is a save
    // row.
    bool naming = false;
    const auto row = [&naming](const char *name, const QByteArrayList &steps, const QByteArray &chosen,
                               bool refused = false, const QByteArray &folder = {}) {
        QTest::newRow(name) << steps << chosen << refused << folder << naming;
    };
    row("odd folder selected", {"select caf\xe9", "choose"}, "/caf\xe9");
    row("one of two that read alike", {"select two\xe8", "choose"}, "/two\xe8");
    row("typed with U+FFFD", {"type /caf" + bad, "key Return"}, "/caf\xe9");
    row("typed in the listed folder", {"type caf" + bad + "/" + bad + "/", "key Return"}, "/caf\xe9/\xff");
    // Two listed names read as "two" followed by U+FFFD, so the typed path is ambiguous and is
    // refused.
    row("typed, two read alike", {"type /two" + bad, "key Return"}, "-", true);
    row("typed, a file", {"type /file", "key Return"}, "-", true);
    row("typed, missing", {"type /gone", "key Return"}, "-", true);
    row("cancelled", {"select caf\xe9", "key Escape"}, "-");
    // Neither name is listed, so nothing is selected and Choose returns the fixture folder itself,
    // written as "".
    row("hidden folders and files unlisted", {"select .hidden", "select file", "choose"}, "");
    // The first Return enters the selected folder and the second chooses it; the listing stays
    // inside it.
    row("Return enters, then chooses", {"select caf\xe9", "key Return", "key Return"}, "/caf\xe9", false, "/caf\xe9");
    // Backspace leaves the inner folder for its parent; nothing is chosen and the browser stays
    // open.
    row("in twice, up once", {"select caf\xe9", "key Return", "select \xff", "key Return", "key Backspace"}, "-", false,
        "/caf\xe9");
    row("up, Return takes the parent", {"select caf\xe9", "key Return", "key Backspace", "key Return"}, "");
    naming = true;
    row("save: a name typed on", {"append new.txt", "key Return"}, "/new.txt");
    row("save: a name alone", {"type new.txt", "choose"}, "/new.txt");
    row("save: odd file selected", {"select list\xe9.txt", "choose"}, "/list\xe9.txt");
    row("save: odd file typed with U+FFFD", {"type /list" + bad + ".txt", "key Return"}, "/list\xe9.txt");
    row("save: a new name in an odd folder", {"type /caf" + bad + "/new.txt", "key Return"}, "/caf\xe9/new.txt");
    // In save mode a typed folder is entered, not chosen, so the browser stays open with that
    // folder listed.
    row("save: a folder typed is entered", {"type /plain", "key Return"}, "-", false, "/plain");
    row("save: no name", {"key Return"}, "-", true);
    row("save: only files the filter takes", {"select file", "choose"}, "-", true);
    row("save: in a missing folder", {"type /gone/new.txt", "key Return"}, "-", true);
    row("save: in a file", {"type /file/new.txt", "key Return"}, "-", true);
}

void FolderBrowserTest::browserGivesTheExactBytes()
{
    QFETCH(QByteArrayList, steps);
    QFETCH(QByteArray, chosen);
    QFETCH(bool, refused);
    QFETCH(QByteArray, folder);
    QFETCH(bool, naming);
    QStringList refusals;
    // Refusals are gathered as "shown: why", so the test can tell whether the user was told
    // anything.
    FolderBrowser browser(QStringLiteral("Please select folder:"), root(),
                          [&](QWidget *, const QString &shown, const QString &why) { refusals << shown + ": " + why; },
                          nullptr, naming ? FolderBrowser::Purpose::NameFile : FolderBrowser::Purpose::ChooseFolder,
                          {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")});
    browser.show();
    // isWaiting is true while a listing or a lookup runs; each wait is limited to 30 s.
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isWaiting(), 30000);
    for (const QByteArray &step : steps) {
        perform(browser, step);
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isWaiting(), 30000); // the folder listed, the typed path looked up
    }
    QCOMPARE(refusals.isEmpty(), !refused);
    // The browser stays open after a refusal, and whenever nothing was chosen unless Escape closed
    // it.
    QCOMPARE(browser.isVisible(), refused || (chosen == "-" && !steps.last().contains("Escape")));
    // Chosen and listed paths are compared as raw bytes under the fixture folder, so any lossy
    // round trip through text fails.
    QCOMPARE(browser.chosen(), chosen == "-" ? QByteArray() : root() + chosen);
    QCOMPARE(browser.folder(), root() + folder);
}

QTEST_MAIN(FolderBrowserTest)
#include "FolderBrowserTest.moc"
