/*
 * Tests IniSettingsStore, which keeps settings in an INI file under the user's config folder and
 * reports trouble through the platform services it is given. Here that is FakePlatformServices,
 * whose messages the tests count. init gives every test an empty temporary home and points
 * XDG_CONFIG_HOME at it, so the default path lands there. The tests cover the file's location,
 * replacement on each write, round trips with QSettings, and repair of damaged files with a
 * numbered .damaged copy. They also cover edits that leave hand-written lines alone, writes that
 * merge what is on disk, concurrent writers and a folder that cannot be written.
 */
#include "TestFiles.h"
#include "FakePlatformServices.h"
#include "settings/IniSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Open failure yields an empty array, so a missing file compares equal to an empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns 0 when stat fails, so a missing file reads as inode 0.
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
    void writeReachesTheDiskByReplacement();
    void restartRestoresValues_data();
    void restartRestoresValues();
    void damagedFileIsKeptAndWhatCanBeReadStays_data();
    void damagedFileIsKeptAndWhatCanBeReadStays();
    void aWriteChangesOnlyItsOwnLine();
    void aWriteKeepsWhatIsOnDisk_data();
    void aWriteKeepsWhatIsOnDisk();
    void writersAtOnceKeepEachOthersValues();
    void unwritableSettingsAreReportedOnce();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_file;
    FakePlatformServices m_services;
};

void SettingsStoreTest::init()
{
    // init runs before each test, so every test gets a new folder; replacing the pointer deletes
    // the previous one.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->path()));
    m_file = m_home->filePath(QStringLiteral("Trelvane.ini"));
    // The services object is a member that outlives each test, so its recorded requests are
    // cleared here.
    m_services.requests.clear();
}

void SettingsStoreTest::fileLivesInTheUserConfigFolder()
{
    // With XDG_CONFIG_HOME set the file sits directly in it; without it, defaultFilePath falls
    // back to HOME/.config.
    QCOMPARE(IniSettingsStore(m_services).filePath(), m_file);
    const QByteArray savedHome = qgetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
    const QString fallback = IniSettingsStore::defaultFilePath();
    // HOME is restored before comparing, since a failing QCOMPARE returns at once and would leave
    // it changed; XDG_CONFIG_HOME needs no restoring because init sets it again.
    qputenv("HOME", savedHome);
    QCOMPARE(fallback, m_home->path() + QStringLiteral("/.config/Trelvane.ini"));
}

void SettingsStoreTest::writeReachesTheDiskByReplacement()
{
    IniSettingsStore store(m_services);
    store.write(QStringLiteral("Combo3"), QStringLiteral("2"));
    // The first write has already reached the disk, so its inode serves as the baseline.
    const ino_t before = inodeOf(m_file);
    QVERIFY(contents(m_file).contains("[Dunmarrow]"));
    QVERIFY(contents(m_file).contains("Combo3=2"));
    store.write(QStringLiteral("Option4"), QStringLiteral("True"));
    QVERIFY(contents(m_file).contains("Option4=True"));
    // A new file took the old one's place: a crash mid-write leaves one or the other whole.
    QVERIFY(inodeOf(m_file) != before);
    // Hidden files are listed too, so a temporary file left over from the replacement would show
    // up here.
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Trelvane.ini"});
}

void SettingsStoreTest::restartRestoresValues_data()
{
    // Values INI quoting and escaping must bring back unchanged: separators, edge blanks, quotes,
    // an @ prefix, non-ASCII, control characters and empty.
    QTest::addColumn<QString>("value");
    QTest::newRow("digits") << "2.5";
    QTest::newRow("comma") << "1,5";
    QTest::newRow("spaces kept") << "  12 ";
    QTest::newRow("quotes, backslash, semicolon") << "a \"b\" \\c;d";
    QTest::newRow("at sign") << "@Variant(x)";
    QTest::newRow("non-ASCII") << "größe ½";
    QTest::newRow("control characters") << "tab\there\x01" "1";
    QTest::newRow("empty") << "";
}

// Both ways between this store and QSettings, which earlier builds used.
void SettingsStoreTest::restartRestoresValues()
{
    QFETCH(QString, value);
    {
        // The inner scope ends this store before restarted opens the file, as a program exit and
        // restart would.
        IniSettingsStore store(m_services);
        store.write(QStringLiteral("Text3"), value);
        store.write(QStringLiteral("Combo3"), QStringLiteral("2"));
    }
    IniSettingsStore restarted(m_services);
    QCOMPARE(restarted.read(QStringLiteral("Text3"), QStringLiteral("100")), value);
    QCOMPARE(restarted.read(QStringLiteral("Combo3"), QStringLiteral("0")), QStringLiteral("2"));
    {
        // QSettings reads the value under the store's section; its own write is synced when it is
        // destroyed, so the new store below sees it.
        QSettings earlier(m_file, QSettings::IniFormat);
        QCOMPARE(earlier.value(QStringLiteral("Dunmarrow/Text3")).toString(), value);
        earlier.setValue(QStringLiteral("Dunmarrow/Text4"), value);
    }
    QCOMPARE(IniSettingsStore(m_services).read(QStringLiteral("Text4"), QStringLiteral("100")), value);
}

void SettingsStoreTest::damagedFileIsKeptAndWhatCanBeReadStays_data()
{
    // Each row gives damaged bytes, the Text1 value still readable from them, and the file
    // expected once the store repairs it on writing Text2.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text1"); // what Text1 reads from the damaged file
    QTest::addColumn<QByteArray>("after");
    // The header missing its bracket is restored and Text2 joins the end of that section; the
    // other sections and the comment stay as they were.
    QTest::newRow("section header lost its bracket")
        << QByteArray("[Other]\n; their note\nkeep=yes\n[Dunmarrow\nCombo1=3\nText1=9\n[Last]\nx = 1\n") << "9"
        << QByteArray("[Other]\n; their note\nkeep=yes\n[Dunmarrow]\nCombo1=3\nText1=9\nText2=301\n[Last]\nx = 1\n");
    // The line that is no setting is dropped and everything else kept.
    QTest::newRow("a line that is no setting")
        << QByteArray("[Dunmarrow]\nText1=7\nwhat is this\n[Other]\nkeep=yes\n") << "7"
        << QByteArray("[Dunmarrow]\nText1=7\nText2=301\n[Other]\nkeep=yes\n");
    // The explicit length 14 keeps the embedded zero bytes; nothing is readable, so Text1 gives
    // its default and the file is rebuilt from the one new setting.
    QTest::newRow("binary") << QByteArray("\x01\x02\xff\xfe\0\0garbage", 14) << "100"
                            << QByteArray("[Dunmarrow]\nText2=301\n");
}

void SettingsStoreTest::damagedFileIsKeptAndWhatCanBeReadStays()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text1);
    QFETCH(QByteArray, after);
    writeTestFile(m_file, bytes);
    // A copy from an earlier run already holds .damaged, so this run's copy must go to .damaged.1
    // and leave the old one untouched.
    writeTestFile(m_file + ".damaged", "a copy from an earlier run");
    {
        IniSettingsStore store(m_services);
        QCOMPARE(store.read(QStringLiteral("Text1"), QStringLiteral("100")), text1);
        store.write(QStringLiteral("Text2"), QStringLiteral("300"));
        store.write(QStringLiteral("Text2"), QStringLiteral("301")); // the repaired file needs no second copy
    }
    QCOMPARE(contents(m_file), after);
    QCOMPARE(contents(m_file + ".damaged"), QByteArray("a copy from an earlier run"));
    QCOMPARE(contents(m_file + ".damaged.1"), bytes);
    QVERIFY(!QFile::exists(m_file + ".damaged.2"));
    QSettings earlier(m_file, QSettings::IniFormat);
    // The repaired file must also parse without error in QSettings, and the repair shows no
    // message.
    QCOMPARE(earlier.status(), QSettings::NoError);
    QVERIFY(m_services.messages().isEmpty());
}

void SettingsStoreTest::aWriteChangesOnlyItsOwnLine()
{
    // A hand-edited file: comments, blanks around =, a percent-encoded key, a CRLF line, another
    // section with the same key, and no final newline.
    writeTestFile(m_file, "; by hand\n[Elsewhere]\nkeep = yes ; why\nKey%20With%20Space=\"a,b\"\n\n"
                "[Dunmarrow]\n# mine\nText1 = 5\r\n[Tail]\nText1=theirs\nz=1");
    QVERIFY(::chmod(QFile::encodeName(m_file).constData(), 0640) == 0);
    IniSettingsStore store(m_services);
    store.write(QStringLiteral("Text1"), QStringLiteral("7"));
    store.write(QStringLiteral("ShowAgain"), QStringLiteral("1"));
    // Only Text1 in the store's section changes, losing its blanks and CR, and ShowAgain is added
    // at that section's end. The same key in [Tail] is untouched, and a final newline appears.
    QCOMPARE(contents(m_file), QByteArray("; by hand\n[Elsewhere]\nkeep = yes ; why\nKey%20With%20Space=\"a,b\"\n\n"
                                          "[Dunmarrow]\n# mine\nText1=7\nShowAgain=1\n[Tail]\nText1=theirs\nz=1\n"));
    struct stat status {};
    QVERIFY(::stat(QFile::encodeName(m_file).constData(), &status) == 0);
    // The permissions set by hand survive the file being replaced.
    QCOMPARE(status.st_mode & 07777, mode_t(0640));
}

void SettingsStoreTest::aWriteKeepsWhatIsOnDisk_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("reports");
    // In since, another program adds a section after the store started; in unreadable, the store
    // cannot read the file at start-up. reports is the expected number of messages.
    QTest::newRow("lines written by another program since start-up")
        << "since" << QByteArray("[Dunmarrow]\nText1=5\n") << QByteArray("[Other]\nx=1\n[Dunmarrow]\nText1=50\n") << 0;
    QTest::newRow("file that could not be read at start-up")
        << "unreadable" << QByteArray("[Dunmarrow]\nText1=5\n") << QByteArray("[Dunmarrow]\nText1=5\n") << 1;
}

// Start-up writes back what it read; here with a change, so that it must be written.
void SettingsStoreTest::aWriteKeepsWhatIsOnDisk()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(int, reports);
    writeTestFile(m_file, before);
    // As root, the effective user drops to 65534 while the store starts, so the file in root's
    // temporary folder cannot be read. Without root, or if the switch fails, the row is skipped.
    if (setup == "unreadable" && (geteuid() != 0 || ::seteuid(65534) != 0)) // nobody may look into root's folder
        QSKIP("needs root, to look as another user");
    IniSettingsStore store(m_services);
    // Root comes back before any write, so only the start-up read was blocked.
    QVERIFY(setup != "unreadable" || ::seteuid(0) == 0);
    if (setup == "since")
        writeTestFile(m_file, "[Other]\nx=1\n" + before);
    // Text1 becomes its read value plus 0, so 5 turns into 50 when the start-up read worked. In
    // the unreadable case the file must stay as it was, with one message reported.
    store.write(QStringLiteral("Text1"), store.read(QStringLiteral("Text1"), QStringLiteral("100")) + "0");
    QCOMPARE(contents(m_file), after);
    QCOMPARE(m_services.messages().size(), reports);
}

void SettingsStoreTest::writersAtOnceKeepEachOthersValues()
{
    // Four threads each open their own store on the same file and write one key 41 times; every
    // key ending at 40 shows that no writer's replacement dropped another's line.
    std::vector<std::jthread> writers;
    for (int key = 1; key <= 4; ++key)
        writers.emplace_back([this, key, services = FakePlatformServices()]() mutable {
            IniSettingsStore store(services, m_file);
            for (int value = 0; value <= 40; ++value)
                store.write(QStringLiteral("Text%1").arg(key), QString::number(value));
        });
    writers.clear(); // each joins as it goes
    for (int key = 1; key <= 4; ++key)
        QCOMPARE(IniSettingsStore(m_services).read(QStringLiteral("Text%1").arg(key), {}), QStringLiteral("40"));
}

void SettingsStoreTest::unwritableSettingsAreReportedOnce()
{
    // A regular file where the folder should be, since start-up: no user, root included, can write there.
    const QString path = m_home->filePath(QStringLiteral("blocker/Trelvane.ini"));
    // The store is created before the blocker exists, so only the later writes run into it.
    IniSettingsStore store(m_services, path);
    writeTestFile(m_home->filePath(QStringLiteral("blocker")), "x");
    store.write(QStringLiteral("Text1"), QStringLiteral("5"));
    store.write(QStringLiteral("Text2"), QStringLiteral("6"));
    // A failed write still keeps the value in memory.
    QCOMPARE(store.read(QStringLiteral("Text1"), QString()), QStringLiteral("5"));
    QVERIFY(QFile::remove(m_home->filePath(QStringLiteral("blocker")))); // the next write takes the missed ones along
    store.write(QStringLiteral("Text3"), QStringLiteral("7"));
    // This write creates the folder, and all three values land, including the two that failed.
    QCOMPARE(contents(path), QByteArray("[Dunmarrow]\nText1=5\nText2=6\nText3=7\n"));
    const QList<FakePlatformServices::Request> shown = m_services.of(QStringLiteral("message"));
    // Two failed writes give only one message.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("Dunmarrow"));
    QVERIFY2(shown.first().text.startsWith(QStringLiteral("The settings cannot be saved in ") + path + QStringLiteral(": Not a directory")),
             qPrintable(shown.first().text));
}

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
