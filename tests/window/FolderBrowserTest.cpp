#include "window/FolderBrowser.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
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

    const QByteArrayList folders{"plain", "caf\xe9", "caf\xe9/\xff", "two\xe9", "two\xe8", ".hidden"};
    QTemporaryDir m_dir;
};

void FolderBrowserTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const QByteArray &name : folders)
        QCOMPARE(::mkdir((root() + '/' + name).constData(), 0755), 0);
    QFile file(m_dir.path() + "/file");
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// QTemporaryDir removes by text, which cannot name these folders.
void FolderBrowserTest::cleanupTestCase()
{
    for (auto name = folders.crbegin(); name != folders.crend(); ++name)
        ::rmdir((root() + '/' + *name).constData());
}

// "type T": the path line replaced by T, a leading "/" meaning the fixture
// folder; "select N": the listed sub-folder named N selected; "key K"; "choose".
void FolderBrowserTest::perform(FolderBrowser &browser, const QByteArray &step)
{
    const QByteArray argument = step.mid(step.indexOf(' ') + 1);
    auto *path = browser.findChild<QLineEdit *>();
    auto *list = browser.findChild<QListWidget *>();
    if (step.startsWith("type ")) {
        path->setFocus();
        QTest::keyClick(path, Qt::Key_A, Qt::ControlModifier);
        for (const QChar typed : QString::fromUtf8(argument.startsWith('/') ? root() + argument : argument))
            QTest::sendKeyEvent(QTest::Click, path, Qt::Key_unknown, QString(typed), Qt::NoModifier);
    } else if (step.startsWith("select ")) {
        list->setFocus();
        const QList<QListWidgetItem *> items = list->findItems(QFile::decodeName(argument), Qt::MatchExactly);
        for (QListWidgetItem *item : items)
            item->setSelected(item->data(Qt::UserRole).toByteArray() == argument);
    } else if (step.startsWith("key ")) {
        const auto key = argument == "Return"   ? Qt::Key_Return
                         : argument == "Escape" ? Qt::Key_Escape
                                                : Qt::Key_Backspace;
        QTest::keyClick(browser.focusWidget(), key);
    } else {
        for (QPushButton *button : browser.findChildren<QPushButton *>())
            if (button->text() == "&Choose")
                QTest::mouseClick(button, Qt::LeftButton);
    }
}

void FolderBrowserTest::browserGivesTheExactBytes_data()
{
    QTest::addColumn<QByteArrayList>("steps");
    QTest::addColumn<QByteArray>("chosen");  // below the fixture folder; "-": nothing
    QTest::addColumn<bool>("refused");       // the user told why, the browser still open
    QTest::addColumn<QByteArray>("folder");  // listed at the end, below the fixture folder
    const QByteArray bad = "\xef\xbf\xbd";   // U+FFFD, as a byte that is not UTF-8 reads
    const auto row = [](const char *name, const QByteArrayList &steps, const QByteArray &chosen, bool refused = false,
                        const QByteArray &folder = {}) { QTest::newRow(name) << steps << chosen << refused << folder; };
    row("odd folder selected", {"select caf\xe9", "choose"}, "/caf\xe9");
    row("one of two that read alike", {"select two\xe8", "choose"}, "/two\xe8");
    row("typed with U+FFFD", {"type /caf" + bad, "key Return"}, "/caf\xe9");
    row("typed in the listed folder", {"type caf" + bad + "/" + bad + "/", "key Return"}, "/caf\xe9/\xff");
    row("typed, two read alike", {"type /two" + bad, "key Return"}, "-", true);
    row("typed, a file", {"type /file", "key Return"}, "-", true);
    row("typed, missing", {"type /gone", "key Return"}, "-", true);
    row("cancelled", {"select caf\xe9", "key Escape"}, "-");
    row("hidden folders and files unlisted", {"select .hidden", "select file", "choose"}, "");
    row("Return enters, then chooses", {"select caf\xe9", "key Return", "key Return"}, "/caf\xe9", false, "/caf\xe9");
    row("in twice, up once", {"select caf\xe9", "key Return", "select \xff", "key Return", "key Backspace"}, "-", false,
        "/caf\xe9");
    row("up, Return takes the parent", {"select caf\xe9", "key Return", "key Backspace", "key Return"}, "");
}

void FolderBrowserTest::browserGivesTheExactBytes()
{
    QFETCH(QByteArrayList, steps);
    QFETCH(QByteArray, chosen);
    QFETCH(bool, refused);
    QFETCH(QByteArray, folder);
    QStringList refusals;
    FolderBrowser browser(QStringLiteral("Please select folder:"), root(),
                          [&](QWidget *, const QString &shown, const QString &why) { refusals << shown + ": " + why; });
    browser.show();
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isWaiting(), 30000);
    for (const QByteArray &step : steps) {
        perform(browser, step);
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isWaiting(), 30000); // the folder listed, the typed path looked up
    }
    QCOMPARE(refusals.isEmpty(), !refused);
    QCOMPARE(browser.isVisible(), refused || (chosen == "-" && !steps.last().contains("Escape")));
    QCOMPARE(browser.chosen(), chosen == "-" ? QByteArray() : root() + chosen);
    QCOMPARE(browser.folder(), root() + folder);
}

QTEST_MAIN(FolderBrowserTest)
#include "FolderBrowserTest.moc"
