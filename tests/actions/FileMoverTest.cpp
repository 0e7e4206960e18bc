#include "ActionFixtures.h"
#include "actions/FileMover.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ActionFixtures;

/// Moves of single files: same and other file system, and every way a move must refuse.
class FileMoverTest final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_other; ///< on another file system, when the machine has one

    QByteArray dir(const char *name)
    {
        const QByteArray path = QFile::encodeName(m_home.path()) + '/' + name;
        QDir().mkpath(QFile::decodeName(path));
        return path;
    }

    static bool noTemporaryIn(const QByteArray &folder)
    {
        return QDir(QFile::decodeName(folder))
            .entryList({QStringLiteral(".dunmarrow-move-*")}, QDir::Files | QDir::Hidden)
            .isEmpty();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        struct stat tmp, shm;
        if (::stat(QFile::encodeName(m_home.path()).constData(), &tmp) == 0
            && ::stat("/dev/shm", &shm) == 0 && tmp.st_dev != shm.st_dev)
            m_other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/dunmarrow-test-XXXXXX"));
    }

    void targetPath_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("root gets no second slash") << QByteArray("/") << QByteArray("/a/b.txt") << QByteArray("/b.txt");
        QTest::newRow("folder") << QByteArray("/t") << QByteArray("/a/b") << QByteArray("/t/b");
        QTest::newRow("folder with slash") << QByteArray("/t/") << QByteArray("/a/b") << QByteArray("/t/b");
        QTest::newRow("not UTF-8") << QByteArray("/t") << QByteArray("/a/\xff\xfe.bin") << QByteArray("/t/\xff\xfe.bin");
        QTest::newRow("backslash is part of a name") << QByteArray("/t") << QByteArray("/a/x\\y") << QByteArray("/t/x\\y");
    }

    void targetPath()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, target);
        QCOMPARE(targetPathFor(folder, source), target);
    }

    void movesWithinFileSystemByRename()
    {
        const QByteArray source = dir("same-from") + "/f\xff.dat";
        QVERIFY(writeFile(source, "content"));
        struct stat before;
        QCOMPARE(::stat(source.constData(), &before), 0);
        QString reason;
        QVERIFY2(moveFileInto(source, dir("same-to"), &reason), qPrintable(reason));
        const QByteArray target = dir("same-to") + "/f\xff.dat";
        struct stat after;
        QCOMPARE(::stat(target.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino); // renamed, not copied
        QVERIFY(!exists(source));
        ::unlink(target.constData()); // QDir cannot remove names that are not UTF-8
    }

    void movesAcrossFileSystems_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << QByteArray("empty") << 0;
        QTest::newRow("several MiB, name not UTF-8") << QByteArray("big\xfe.bin") << 3 * 1024 * 1024 + 17;
    }

    void movesAcrossFileSystems()
    {
        if (!m_other)
            QSKIP("/dev/shm is on the same file system as the temporary folder here");
        QFETCH(QByteArray, name);
        QFETCH(int, size);
        QByteArray content(size, '\0');
        for (int i = 0; i < size; ++i)
            content[i] = char(i * 7 + i / 251);
        const QByteArray source = dir("cross-from") + '/' + name;
        QVERIFY(writeFile(source, content));
        QCOMPARE(::chmod(source.constData(), 0640), 0);
        const struct timespec times[2] = {{1000000000, 5}, {1234567890, 123456789}};
        QCOMPARE(::utimensat(AT_FDCWD, source.constData(), times, 0), 0);

        const QByteArray folder = QFile::encodeName(m_other->path());
        QString reason;
        QVERIFY2(moveFileInto(source, folder, &reason), qPrintable(reason));
        const QByteArray target = folder + '/' + name;
        QVERIFY(!exists(source));
        QCOMPARE(readFile(target), content);
        struct stat landed;
        QCOMPARE(::stat(target.constData(), &landed), 0);
        QCOMPARE(landed.st_mode & 07777, 0640u);
        QCOMPARE(landed.st_mtim.tv_sec, times[1].tv_sec);
        QCOMPARE(landed.st_mtim.tv_nsec, times[1].tv_nsec);
        QVERIFY(noTemporaryIn(folder));
        ::unlink(target.constData()); // QDir cannot remove names that are not UTF-8
    }

    void neverReplaces_data()
    {
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<bool>("sourceIsTarget");
        QTest::newRow("same file system") << false << false;
        QTest::newRow("source already in the folder") << false << true;
        QTest::newRow("across file systems") << true << false;
    }

    void neverReplaces()
    {
        QFETCH(bool, acrossFileSystems);
        QFETCH(bool, sourceIsTarget);
        if (acrossFileSystems && !m_other)
            QSKIP("/dev/shm is on the same file system as the temporary folder here");
        const QByteArray folder = acrossFileSystems ? QFile::encodeName(m_other->path())
                                                    : dir("collide-to");
        const QByteArray target = folder + "/same.txt";
        const QByteArray source = sourceIsTarget ? target : dir("collide-from") + "/same.txt";
        QVERIFY(writeFile(target, "already there"));
        if (!sourceIsTarget)
            QVERIFY(writeFile(source, "the mover's"));
        QString reason;
        QVERIFY(!moveFileInto(source, folder, &reason));
        QVERIFY2(reason.contains(QStringLiteral("already exists")), qPrintable(reason));
        QVERIFY(reason.contains(QFile::decodeName(folder)));
        QCOMPARE(readFile(target), QByteArray("already there"));
        if (!sourceIsTarget)
            QCOMPARE(readFile(source), QByteArray("the mover's"));
        QVERIFY(noTemporaryIn(folder));
        ::unlink(target.constData());
    }

    void vanishedSourceFails()
    {
        const QByteArray source = dir("vanish") + "/gone.txt";
        QString reason;
        QVERIFY(!moveFileInto(source, dir("vanish-to"), &reason));
        QVERIFY2(reason.contains(QFile::decodeName(source)), qPrintable(reason));
        QVERIFY(!exists(dir("vanish-to") + "/gone.txt"));
    }

    // A copy that cannot fully land (here: a file-size limit) must leave the
    // source alone and no temporary behind. Runs in a child so the limit stays there.
    void failedCopyKeepsSource()
    {
        if (!m_other)
            QSKIP("/dev/shm is on the same file system as the temporary folder here");
        const QByteArray source = dir("limited") + "/large.bin";
        const QByteArray content(1024 * 1024, 'x');
        QVERIFY(writeFile(source, content));
        const QByteArray folder = QFile::encodeName(m_other->path());
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            QString reason;
            const bool moved = moveFileInto(source, folder, &reason);
            ::_exit(moved ? 0 : (reason.contains(QStringLiteral("large")) ? 1 : 2));
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1);
        QCOMPARE(readFile(source), content);
        QVERIFY(!exists(folder + "/large.bin"));
        QVERIFY(noTemporaryIn(folder));
    }
};

QTEST_GUILESS_MAIN(FileMoverTest)
#include "FileMoverTest.moc"
