/*
 * Tests shownPathBytes, which turns a path as a dialog shows it, with U+FFFD where a name held
 * bytes that are not UTF-8, back into the real bytes on disk. initTestCase creates folders with
 * raw byte names in a temporary folder, and cleanupTestCase removes them again. Each data row
 * gives a shown path below that folder and the bytes expected. Existing asks for an entry already
 * there, while MayBeNew also lets the last name be new. Where several entries fit, or none, the
 * call must refuse and say why.
 */
#include "results/ShownPath.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(ShownPathEnd)

namespace {
const QString bad(QChar(0xFFFD)); // how a dialog shows a byte that is not UTF-8
} // namespace

class ShownPathTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shownPathMapsToTheRealEntry_data();
    void shownPathMapsToTheRealEntry();

private:
    // The fixture folder as bytes with a trailing slash, ready to have raw names appended.
    QByteArray root() const { return QFile::encodeName(m_dir.path()) + '/'; }

    // Each parent comes before its children, so creating in this order works, and removing in
    // reverse empties each folder before it goes.
    const QByteArrayList folders{"plain", "caf\xe9", "caf\xe9/inner", "caf\xe9/\xff", "two\xe9", "two\xe8",
                                 "lit\xef\xbf\xbd", "both\xef\xbf\xbd", "both\xe9"};
    QTemporaryDir m_dir;
};

void ShownPathTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const QByteArray &name : folders)
        QCOMPARE(::mkdir((root() + name).constData(), 0755), 0);
}

// QTemporaryDir removes by text, which cannot name these folders.
void ShownPathTest::cleanupTestCase()
{
    // Reverse order removes inner folders first, since rmdir only removes empty ones.
    for (auto name = folders.crbegin(); name != folders.crend(); ++name)
        ::rmdir((root() + *name).constData());
}

void ShownPathTest::shownPathMapsToTheRealEntry_data()
{
    QTest::addColumn<QString>("shown");          // below the fixture folder
    QTest::addColumn<ShownPathEnd>("end");
    QTest::addColumn<QByteArray>("bytes");       // below the fixture folder; empty: refused
    const auto existing = ShownPathEnd::Existing, maybeNew = ShownPathEnd::MayBeNew;
    QTest::newRow("UTF-8 name") << "plain" << existing << QByteArray("plain");
    QTest::newRow("Latin-1 folder") << "caf" + bad << existing << QByteArray("caf\xe9");
    QTest::newRow("below it") << "caf" + bad + "/inner" << existing << QByteArray("caf\xe9/inner");
    QTest::newRow("two odd names in a row") << "caf" + bad + "/" + bad << existing << QByteArray("caf\xe9/\xff");
    QTest::newRow("a literal U+FFFD") << "lit" + bad << existing << QByteArray("lit\xef\xbf\xbd");
    // two\xe9 and two\xe8 both show as two followed by U+FFFD, so the shown name fits twice and is
    // refused.
    QTest::newRow("two names read alike") << "two" + bad << existing << QByteArray();
    // A literal U+FFFD in a name reads the same as a byte shown as U+FFFD, so both entries fit.
    QTest::newRow("literal and odd read alike") << "both" + bad << existing << QByteArray();
    QTest::newRow("no such entry") << "gone" + bad << existing << QByteArray();
    QTest::newRow("no such folder on the way") << "gone" + bad + "/x" << maybeNew << QByteArray();
    // No entry fits, so the new last name is taken as typed, its U+FFFD written in UTF-8.
    QTest::newRow("new file name as typed") << "new" + bad << maybeNew << QByteArray("new\xef\xbf\xbd");
    QTest::newRow("new file in an odd folder") << "caf" + bad + "/r" + bad + ".txt" << maybeNew
                                               << QByteArray("caf\xe9/r\xef\xbf\xbd.txt");
    // MayBeNew still maps to an entry that exists rather than inventing a new name.
    QTest::newRow("existing file is not new") << "caf" + bad << maybeNew << QByteArray("caf\xe9");
}

void ShownPathTest::shownPathMapsToTheRealEntry()
{
    QFETCH(QString, shown);
    QFETCH(ShownPathEnd, end);
    QFETCH(QByteArray, bytes);
    QString why;
    const std::optional<QByteArray> mapped = shownPathBytes(m_dir.path() + '/' + shown, end, &why);
    // On refusal no bytes may come back and why must be filled; on success why is printed if the
    // mapping failed.
    if (bytes.isEmpty()) {
        QVERIFY2(!mapped, mapped ? mapped->constData() : "");
        QVERIFY(!why.isEmpty());
    } else {
        QVERIFY2(mapped, qPrintable(why));
        QCOMPARE(*mapped, QFile::encodeName(m_dir.path()) + '/' + bytes);
    }
}

QTEST_GUILESS_MAIN(ShownPathTest)
#include "ShownPathTest.moc"
