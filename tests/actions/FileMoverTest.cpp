#include "ActionFixtures.h"
#include "actions/FileMover.h"
#include "base/ProcessSetup.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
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

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_other = folderOnAnotherFileSystem();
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
        struct stat landed; // before reading it, which moves its access time
        QCOMPARE(::stat(target.constData(), &landed), 0);
        QCOMPARE(readFile(target), content);
        QCOMPARE(landed.st_mode & 07777, 0640u);
        QCOMPARE(landed.st_mtim.tv_sec, times[1].tv_sec);
        QCOMPARE(landed.st_mtim.tv_nsec, times[1].tv_nsec);
        QCOMPARE(landed.st_atim.tv_sec, times[0].tv_sec);
        QCOMPARE(namesIn(folder), QByteArrayList{name});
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
        QCOMPARE(namesIn(folder), QByteArrayList{"same.txt"});
        ::unlink(target.constData());
    }

    // The text names what is at fault: the file, or the chosen folder (never
    // the file for the folder's fault).
    void failuresNameWhatIsAtFault_data()
    {
        QTest::addColumn<bool>("sourceThere");
        QTest::addColumn<bool>("folderThere");
        QTest::newRow("source gone") << false << true;
        QTest::newRow("folder gone") << true << false;
    }

    void failuresNameWhatIsAtFault()
    {
        QFETCH(bool, sourceThere);
        QFETCH(bool, folderThere);
        const QByteArray source = dir("fault") + "/file.txt";
        const QByteArray folder = folderThere ? dir("fault-to") : dir("fault") + "/no-such-folder";
        if (sourceThere)
            QVERIFY(writeFile(source, "stays"));
        QString reason;
        QVERIFY(!moveFileInto(source, folder, &reason));
        const QString named = QFile::decodeName(sourceThere ? folder : source);
        QVERIFY2(reason.contains(named), qPrintable(reason));
        if (sourceThere) {
            QVERIFY2(!reason.contains(QFile::decodeName(source)), qPrintable(reason));
            QCOMPARE(readFile(source), QByteArray("stays"));
        }
    }

    // Only a regular file or a symbolic link is moved; a link moves as itself,
    // and what it points to stays. A folder, a pipe or a device at a row's path stays.
    void onlyFilesAndLinksMove_data()
    {
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<QByteArray>("kind");
        for (const bool across : {false, true}) {
            const char *where = across ? " across file systems" : " on one file system";
            for (const char *kind : {"folder", "named pipe", "link"})
                QTest::newRow(QByteArray(kind + QByteArray(where)).constData()) << across << QByteArray(kind);
        }
    }

    void onlyFilesAndLinksMove()
    {
        QFETCH(bool, acrossFileSystems);
        QFETCH(QByteArray, kind);
        if (acrossFileSystems && !m_other)
            QSKIP("/dev/shm is on the same file system as the temporary folder here");
        const QByteArray from = dir(acrossFileSystems ? "kinds-far" : "kinds-near");
        const QByteArray folder = acrossFileSystems ? QFile::encodeName(m_other->path()) : dir("kinds-to");
        const QByteArray source = from + "/thing", pointee = from + "/pointee";
        QVERIFY(writeFile(pointee, "pointed at"));
        if (kind == "folder")
            QCOMPARE(::mkdir(source.constData(), 0755), 0);
        else if (kind == "named pipe")
            QCOMPARE(::mkfifo(source.constData(), 0644), 0);
        else
            QCOMPARE(::symlink("pointee", source.constData()), 0);
        QString reason;
        const bool moved = moveFileInto(source, folder, &reason);
        QCOMPARE(moved, kind == "link");
        if (moved) {
            char value[64] = {};
            QVERIFY(::readlink((folder + "/thing").constData(), value, sizeof value - 1) > 0);
            QCOMPARE(QByteArray(value), QByteArray("pointee"));
            QVERIFY(!exists(source));
            QCOMPARE(readFile(pointee), QByteArray("pointed at"));
            QCOMPARE(::unlink((folder + "/thing").constData()), 0);
        } else {
            QVERIFY2(reason.contains(QFile::decodeName(source)) && reason.contains(kind), qPrintable(reason));
            QVERIFY(exists(source));
        }
        QVERIFY(namesIn(folder).isEmpty());
        QVERIFY(QDir(QFile::decodeName(from)).removeRecursively());
    }

    // A copy that cannot fully land (here: a file-size limit) must leave the
    // source alone and nothing behind, and say why. Runs in a child so the
    // limit stays there; the child sets itself up as the programs do.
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
            prepareProcess();
            const struct rlimit limit = {64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            QString reason;
            const bool moved = moveFileInto(source, folder, &reason);
            const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
            ::_exit(moved ? 0 : (reason.contains(tooLarge) ? 1 : 2));
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1);
        QCOMPARE(readFile(source), content);
        QVERIFY(namesIn(folder).isEmpty());
    }
};

QTEST_GUILESS_MAIN(FileMoverTest)
#include "FileMoverTest.moc"
