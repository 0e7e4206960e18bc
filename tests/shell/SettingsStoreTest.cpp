/*
 * Tests the shell's IniSettingsStore together with StoredSettings, which turns raw stored strings
 * into unit indexes, bound texts, option choices and the show-again value. Most tests use a store
 * on the default path, which init redirects through XDG_CONFIG_HOME into a fresh temporary folder.
 * storedValuesConvert instead fills a MemorySettingsStore directly, so each conversion rule is
 * checked without a file. Damaged files read as empty, and a write that cannot reach the disk
 * keeps the value in memory.
 */
#include "MemorySettingsStore.h"
#include "shell/IniSettingsStore.h"
#include "shell/StoredSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing QVERIFY here returns only from this helper; the file is written and closed when QFile
// goes out of scope.
void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

ino_t inodeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}
} // namespace

class SettingsStoreTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fileLivesInTheUserConfigFolder();
    void firstRunGivesEveryDefault();
    void writeReachesTheDiskByReplacement();
    void restartRestoresValues_data();
    void restartRestoresValues();
    void unreadableFileCountsAsEmpty_data();
    void unreadableFileCountsAsEmpty();
    void otherSectionsSurviveAWrite();
    void failingWriteIsQuiet();
    void storedValuesConvert_data();
    void storedValuesConvert();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_file;
};

void SettingsStoreTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Every store built without a path now lands in this test's folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->path()));
    m_file = m_home->filePath(QStringLiteral("Trelvane.ini"));
}

void SettingsStoreTest::fileLivesInTheUserConfigFolder()
{
    QCOMPARE(IniSettingsStore().filePath(), m_file);
    const QByteArray savedHome = qgetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
    const QString fallback = IniSettingsStore::defaultFilePath();
    qputenv("HOME", savedHome);
    QCOMPARE(fallback, m_home->path() + QStringLiteral("/.config/Trelvane.ini"));
}

void SettingsStoreTest::firstRunGivesEveryDefault()
{
    IniSettingsStore store;
    // Defaults: unit index 0 for every box, 200 for the second bound text and 100 for the rest,
    // Option1 selected and the others not, show-again 0.
    for (int box = 1; box <= 5; ++box) {
        QCOMPARE(StoredSettings::unitIndex(store, box), 0);
        QCOMPARE(StoredSettings::boundText(store, box), box == 2 ? QStringLiteral("200") : QStringLiteral("100"));
    }
    QCOMPARE(StoredSettings::optionSelected(store, 1), true);
    for (int option = 2; option <= 4; ++option)
        QCOMPARE(StoredSettings::optionSelected(store, option), false);
    QCOMPARE(StoredSettings::showAgain(store), 0.0);
    QVERIFY(!QFile::exists(m_file)); // reading creates nothing
}

void SettingsStoreTest::writeReachesTheDiskByReplacement()
{
    IniSettingsStore store;
    store.write(QStringLiteral("Combo3"), QStringLiteral("2"));
    const ino_t before = inodeOf(m_file);
    QVERIFY(contents(m_file).contains("[Dunmarrow]"));
    QVERIFY(contents(m_file).contains("Combo3=2"));
    store.write(QStringLiteral("Option4"), QStringLiteral("True"));
    QVERIFY(contents(m_file).contains("Option4=True"));
    // A new file took the old one's place: a crash mid-write leaves one or the other whole.
    QVERIFY(inodeOf(m_file) != before);
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Trelvane.ini"});
}

void SettingsStoreTest::restartRestoresValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("digits") << "2.5";
    QTest::newRow("comma") << "1,5";
    QTest::newRow("spaces kept") << "  12 ";
    QTest::newRow("quotes and backslash") << "a \"b\" \\c;d";
    QTest::newRow("at sign") << "@Variant(x)";
    QTest::newRow("non-ASCII") << "größe ½";
    QTest::newRow("empty") << "";
}

void SettingsStoreTest::restartRestoresValues()
{
    QFETCH(QString, value);
    {
        IniSettingsStore store;
        store.write(QStringLiteral("Text3"), value);
        store.write(QStringLiteral("Combo3"), QStringLiteral("2"));
    }
    IniSettingsStore restarted;
    QCOMPARE(restarted.read(QStringLiteral("Text3"), QStringLiteral("100")), value);
    // The stored 2 comes back as unit index 2 through StoredSettings.
    QCOMPARE(StoredSettings::unitIndex(restarted, 3), 2);
}

void SettingsStoreTest::unreadableFileCountsAsEmpty_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("unclosed section") << QByteArray("[Dunmarrow\nCombo1=3\nText1=9\n");
    QTest::newRow("binary") << QByteArray("\x01\x02\xff\xfe\0\0garbage", 14);
}

void SettingsStoreTest::unreadableFileCountsAsEmpty()
{
    QFETCH(QByteArray, bytes);
    put(m_file, bytes);
    {
        IniSettingsStore store;
        // The readable lines Combo1=3 and Text1=9 are not used: the whole file counts as empty, so
        // the defaults come back.
        QCOMPARE(StoredSettings::unitIndex(store, 1), 0);
        QCOMPARE(StoredSettings::boundText(store, 1), QStringLiteral("100"));
        store.write(QStringLiteral("Text2"), QStringLiteral("300"));
    }
    // After restart the new Text2 is there and Text1 is still the default, so none of the damaged
    // contents were carried over.
    IniSettingsStore restarted;
    QCOMPARE(StoredSettings::boundText(restarted, 2), QStringLiteral("300"));
    QCOMPARE(StoredSettings::boundText(restarted, 1), QStringLiteral("100"));
}

void SettingsStoreTest::otherSectionsSurviveAWrite()
{
    put(m_file, "[Elsewhere]\nkeep=yes\n");
    // With the path given explicitly, the other section must survive the file being rewritten.
    IniSettingsStore(m_file).write(QStringLiteral("ShowAgain"), QStringLiteral("1"));
    QVERIFY(contents(m_file).contains("keep=yes"));
    QCOMPARE(StoredSettings::showAgain(IniSettingsStore(m_file)), 1.0);
}

void SettingsStoreTest::failingWriteIsQuiet()
{
    // A regular file where the folder should be: no user, root included, can write there.
    put(m_home->filePath(QStringLiteral("blocker")), "x");
    IniSettingsStore store(m_home->filePath(QStringLiteral("blocker/Trelvane.ini")));
    store.write(QStringLiteral("Text1"), QStringLiteral("5"));
    // The write fails on disk, yet read still returns the value from memory.
    QCOMPARE(store.read(QStringLiteral("Text1"), QString()), QStringLiteral("5"));
}

void SettingsStoreTest::storedValuesConvert_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    // Unit indexes are trimmed and kept only from 0 to 3; anything else, empty included, gives 0.
    QTest::newRow("unit index") << "Combo2" << "3" << "3";
    QTest::newRow("unit index with blanks") << "Combo2" << " 1 " << "1";
    QTest::newRow("unit index past GB") << "Combo2" << "4" << "0";
    QTest::newRow("negative unit index") << "Combo2" << "-1" << "0";
    QTest::newRow("unit index not a number") << "Combo2" << "MB" << "0";
    QTest::newRow("unit index empty") << "Combo2" << "" << "0";
    QTest::newRow("bound text unchanged") << "Text4" << "abc" << "abc";
    // Options accept True or False in any case, and numbers with zero meaning false. Any other
    // text, nan included, gives the option's default, which is selected for Option1 only.
    QTest::newRow("option True any case") << "Option3" << "tRUE" << "true";
    QTest::newRow("option False") << "Option1" << "FALSE" << "false";
    QTest::newRow("option number zero") << "Option1" << "0" << "false";
    QTest::newRow("option other number") << "Option2" << "-1" << "true";
    QTest::newRow("option1 junk -> selected") << "Option1" << "yes" << "true";
    QTest::newRow("option2 junk -> not selected") << "Option2" << "yes" << "false";
    QTest::newRow("option nan -> default") << "Option2" << "nan" << "false";
    QTest::newRow("show again 1") << "ShowAgain" << "1" << "1";
    // Show-again text that is no number gives 0.
    QTest::newRow("show again junk") << "ShowAgain" << "never" << "0";
}

void SettingsStoreTest::storedValuesConvert()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    MemorySettingsStore store;
    store.values.insert(key, stored);
    // The last character is the box or option number, enough for these single-digit keys; for
    // ShowAgain it goes unused.
    const int number = key.right(1).toInt();
    QString actual;
    if (key.startsWith(QLatin1String("Combo")))
        actual = QString::number(StoredSettings::unitIndex(store, number));
    else if (key.startsWith(QLatin1String("Text")))
        actual = StoredSettings::boundText(store, number);
    else if (key.startsWith(QLatin1String("Option")))
        actual = StoredSettings::optionSelected(store, number) ? "true" : "false";
    else
        actual = QString::number(StoredSettings::showAgain(store));
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
