/*
 * Tests Splash against a temporary program folder with its own Splash subfolder: which picture it
 * picks, how it frames it, and when SplashShow shows and waits at all. A WaitProbe tells whether
 * SplashShow ran an event loop, and zero-time timers act inside that wait to inspect or click the
 * window while it is up. An in-memory settings store supplies ShowAgain and records every write,
 * so each test can check exactly what was stored.
 */
#include "TestFiles.h"
#include "MemorySettingsStore.h"
#include "app/Splash.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <dirent.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {
// QVERIFY here returns only from this helper, so a failed save is reported but the calling test
// goes on.
void picture(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "PNG"));
}

/// The first visible regular file as the kernel lists the folder.
QString firstListed(const QString &folder)
{
    // A folder that cannot be opened makes dir null, so the loop never runs and an empty string
    // comes back.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    QString found;
    while (dirent *entry = dir ? ::readdir(dir) : nullptr) {
        const QString name = QFile::decodeName(entry->d_name);
        // stat follows symbolic links, so a link to a regular file counts as a file.
        struct stat status {};
        const QString path = folder + QLatin1Char('/') + name;
        // Names starting with a dot are skipped, as are folders and anything that cannot be
        // stat'ed.
        if (!name.startsWith(QLatin1Char('.')) && ::stat(QFile::encodeName(path).constData(), &status) == 0
            && S_ISREG(status.st_mode)) {
            found = path;
            break;
        }
    }
    if (dir)
        ::closedir(dir);
    return found;
}

/// Tells afterwards whether an event loop ran, i.e. whether SplashShow waited.
struct WaitProbe
{
    bool ran = false;
    // A zero-time timer fires only when some event loop processes events, so ran is set only if
    // SplashShow waited.
    WaitProbe() { QTimer::singleShot(0, [this] { ran = true; }); }
    // Processing events here lets the pending timer fire while this object is still alive, instead
    // of later against a destroyed object.
    ~WaitProbe() { QCoreApplication::processEvents(); }
};
} // namespace

class SplashTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void noSplashAndNoWait_data();
    void noSplashAndNoWait();
    void firstListedPictureShowsFramed();
    void checkBoxWritesShowAgainAtOnce();
    void unreadableShowAgainShows();

private:
    // Made fresh in init, so each test starts with an empty program folder and an empty Splash
    // folder.
    std::unique_ptr<QTemporaryDir> m_program;
    QString m_splashDir;
};

void SplashTest::init()
{
    m_program = std::make_unique<QTemporaryDir>();
    m_splashDir = m_program->filePath(QStringLiteral("Splash"));
    QVERIFY(QDir().mkpath(m_splashDir));
}

void SplashTest::noSplashAndNoWait_data()
{
    QTest::addColumn<QString>("showAgain");
    QTest::addColumn<QString>("setUp");
    // These rows have a usable picture, so only the ShowAgain value keeps the splash from showing.
    // The remaining rows use ShowAgain 0 and leave no usable picture.
    QTest::newRow("ShowAgain 1") << "1" << "picture";
    QTest::newRow("ShowAgain 2.5") << "2.5" << "picture";
    QTest::newRow("empty folder") << "0" << "";
    QTest::newRow("only a folder and a hidden picture") << "0" << "hidden";
    QTest::newRow("no Splash folder") << "0" << "none";
    // The .png name alone must not make a text file count as a picture.
    QTest::newRow("first file is not a picture") << "0" << "text";
}

void SplashTest::noSplashAndNoWait()
{
    QFETCH(QString, showAgain);
    QFETCH(QString, setUp);
    if (setUp == QLatin1String("picture"))
        picture(m_splashDir + "/a.png", 40, 30);
    if (setUp == QLatin1String("hidden")) {
        QDir(m_splashDir).mkdir("sub");
        picture(m_splashDir + "/sub/a.png", 40, 30);
        picture(m_splashDir + "/.a.png", 40, 30);
    }
    if (setUp == QLatin1String("none"))
        QDir(m_splashDir).removeRecursively();
    if (setUp == QLatin1String("text"))
        writeTestFile(m_splashDir + "/readme.png", "this is not a picture");
    MemorySettingsStore settings;
    settings.values.insert("ShowAgain", showAgain);
    Splash splash(settings);
    WaitProbe probe;
    // Ten minutes is the wait asked for, so any wait at all would stall the test; the probe
    // catches even a brief event loop.
    QVERIFY(!splash.SplashShow(m_program->path(), 10min));
    QVERIFY(!probe.ran);
    QVERIFY(!splash.isVisible());
    // Declining to show must not write ShowAgain either.
    QVERIFY(settings.writes.isEmpty());
}

void SplashTest::firstListedPictureShowsFramed()
{
    // The folder, the hidden picture and the three plain pictures are made out of name order and
    // at different sizes. That way the size check below tells which file was picked, and the
    // kernel's listing order decides it, not the alphabet.
    QDir(m_splashDir).mkdir("a-folder");
    picture(m_splashDir + "/.hidden.png", 11, 11);
    picture(m_splashDir + "/b.png", 50, 40);
    picture(m_splashDir + "/a.png", 60, 45);
    picture(m_splashDir + "/c.png", 70, 35);
    const QString first = firstListed(m_splashDir);
    QCOMPARE(Splash::firstFile(m_splashDir), first);
    const QSize size = QImage(first).size();

    MemorySettingsStore settings;
    Splash splash(settings);
    bool visibleDuringWait = false;
    // Runs inside SplashShow's 50 ms wait, which is the only moment the splash is expected to be
    // visible.
    QTimer::singleShot(0, [&] { visibleDuringWait = splash.isVisible(); });
    QVERIFY(splash.SplashShow(m_program->path(), 50ms));
    QVERIFY(visibleDuringWait);
    QVERIFY(!splash.isVisible());

    // The window is the picture's width and 20 pixels taller than the picture. For a 60 by 45
    // picture that is 60 by 65, with the check box at y = 65 - 27 = 38.
    const int height = size.height() + 20;
    QCOMPARE(splash.size(), QSize(size.width(), height));
    auto *image = splash.findChild<QLabel *>("Image1");
    QCOMPARE(image->pixmap().size(), size);
    QCOMPARE(image->geometry(), QRect(0, 0, size.width(), height));
    QCOMPARE(splash.findChild<QFrame *>("Line3")->x(), size.width() - 1);
    QCOMPARE(splash.findChild<QFrame *>("Line4")->y(), height - 1);
    QCOMPARE(splash.findChild<QCheckBox *>("Check1")->geometry(), QRect(8, height - 27, 281, 25));
    QCOMPARE(splash.windowTitle(), QStringLiteral("Dunmarrow"));
}

void SplashTest::checkBoxWritesShowAgainAtOnce()
{
    picture(m_splashDir + "/a.png", 40, 30);
    MemorySettingsStore settings;
    Splash splash(settings);
    auto *check = splash.findChild<QCheckBox *>("Check1");
    QList<QPair<QString, QString>> afterFirstClick;
    // Both clicks happen during the wait. The first write must be recorded before the second
    // click, so ShowAgain is stored on each click, not on close.
    QTimer::singleShot(0, [&] {
        check->click();
        afterFirstClick = settings.writes;
        check->click();
    });
    QVERIFY(splash.SplashShow(m_program->path(), 50ms));
    QCOMPARE(afterFirstClick, (QList<QPair<QString, QString>>{{"ShowAgain", "1"}}));
    QCOMPARE(settings.writes, (QList<QPair<QString, QString>>{{"ShowAgain", "1"}, {"ShowAgain", "0"}}));
}

void SplashTest::unreadableShowAgainShows()
{
    picture(m_splashDir + "/a.png", 40, 30);
    MemorySettingsStore settings;
    // "later" is no number, and a value that cannot be read must not stop the splash from showing.
    settings.values.insert("ShowAgain", "later");
    Splash splash(settings);
    QVERIFY(splash.SplashShow(m_program->path(), 10ms));
}

QTEST_MAIN(SplashTest)
#include "SplashTest.moc"
