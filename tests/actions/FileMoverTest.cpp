#include "ActionFixtures.h"
#include "actions/FileMover.h"
#include "actions/MoveHooks.h"
#include "actions/MoveReasons.h"
#include "base/UnnamedFile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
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

    void cleanup()
    {
        MoveHooks::afterChecks = nullptr;
        UnnamedFileTesting::noUnnamedFiles = false;
    }

    void cleanupTestCase()
    {
        // QDir cannot remove a tree whose paths are longer than the system takes.
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), m_home.path()});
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

    // A move on one file system is a rename; across file systems a copy that
    // keeps contents, mode and times and leaves nothing else in the folder,
    // also where the file system has no unnamed files; paths longer than
    // the system takes at once move too.
    void moves_data()
    {
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("longPath");
        QTest::addColumn<bool>("noUnnamedFiles");
        QTest::newRow("same file system, name not UTF-8") << false << QByteArray("f\xff.dat") << 7 << false << false;
        QTest::newRow("same file system, 5,000-byte path") << false << QByteArray("f") << 7 << true << false;
        QTest::newRow("empty, across") << true << QByteArray("empty") << 0 << false << false;
        QTest::newRow("several MiB, name not UTF-8, across") << true << QByteArray("big\xfe.bin") << 3 * 1024 * 1024 + 17 << false << false;
        QTest::newRow("5,000-byte path, across") << true << QByteArray("f") << 7 << true << false;
        QTest::newRow("across, no unnamed files there") << true << QByteArray("f") << 70000 << false << true;
    }

    void moves()
    {
        QFETCH(bool, acrossFileSystems);
        QFETCH(QByteArray, name);
        QFETCH(int, size);
        QFETCH(bool, longPath);
        QFETCH(bool, noUnnamedFiles);
        if (acrossFileSystems && !m_other)
            QSKIP("/dev/shm is on the same file system as the temporary folder here");
        QByteArray content(size, '\0');
        for (int i = 0; i < size; ++i)
            content[i] = char(i * 7 + i / 251);
        const QByteArray from = longPath ? deepFolder(dir("deep"), 5000) : dir("moves-from");
        const QByteArray source = from + '/' + name;
        QVERIFY(source.size() >= (longPath ? 5000 : 0) && writeFile(source, content));
        const int fd = openPath(source, O_RDONLY);
        struct stat before;
        QCOMPARE(::fchmod(fd, 0640), 0);
        const struct timespec times[2] = {{1000000000, 5}, {1234567890, 123456789}};
        QCOMPARE(::futimens(fd, times), 0);
        QCOMPARE(::fstat(fd, &before), 0);
        ::close(fd);

        const QByteArray folder = acrossFileSystems ? QFile::encodeName(m_other->path()) : dir("moves-to");
        UnnamedFileTesting::noUnnamedFiles = noUnnamedFiles;
        const MoveFailure failure = moveFileInto(source, folder);
        const QString reason = describe(failure);
        QVERIFY2(!failure, qPrintable(reason));
        const QByteArray target = folder + '/' + name;
        QVERIFY(!exists(source));
        struct stat landed; // before reading it, which moves its access time
        QCOMPARE(::stat(target.constData(), &landed), 0);
        QCOMPARE(readFile(target), content);
        QCOMPARE(landed.st_dev == before.st_dev && landed.st_ino == before.st_ino, !acrossFileSystems); // renamed, not copied
        QCOMPARE(landed.st_mode & 07777, 0640u);
        QCOMPARE(landed.st_mtim.tv_sec, times[1].tv_sec);
        QCOMPARE(landed.st_mtim.tv_nsec, times[1].tv_nsec);
        QCOMPARE(landed.st_atim.tv_sec, times[0].tv_sec);
        QCOMPARE(namesIn(folder), QByteArrayList{name});
        ::unlink(target.constData()); // QDir cannot remove names that are not UTF-8
    }

    // Another program takes the name after the move's own check: the file
    // already there is never replaced, whichever way the move goes.
    void neverReplaces_data()
    {
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<bool>("sourceIsTarget");
        QTest::addColumn<bool>("takenLate");
        QTest::addColumn<bool>("noUnnamedFiles");
        QTest::newRow("same file system") << false << false << false << false;
        QTest::newRow("source already in the folder") << false << true << false << false;
        QTest::newRow("across file systems") << true << false << false << false;
        QTest::newRow("same file system, taken after the check") << false << false << true << false;
        QTest::newRow("across, taken after the check") << true << false << true << false;
        QTest::newRow("across, no unnamed files, taken after the check") << true << false << true << true;
    }

    void neverReplaces()
    {
        QFETCH(bool, acrossFileSystems);
        QFETCH(bool, sourceIsTarget);
        QFETCH(bool, takenLate);
        QFETCH(bool, noUnnamedFiles);
        if (acrossFileSystems && !m_other)
            QSKIP("/dev/shm is on the same file system as the temporary folder here");
        const QByteArray folder = acrossFileSystems ? QFile::encodeName(m_other->path())
                                                    : dir("collide-to");
        const QByteArray target = folder + "/same.txt";
        const QByteArray source = sourceIsTarget ? target : dir("collide-from") + "/same.txt";
        if (takenLate)
            MoveHooks::afterChecks = [&] { writeFile(target, "already there"); };
        else
            QVERIFY(writeFile(target, "already there"));
        if (!sourceIsTarget)
            QVERIFY(writeFile(source, "the mover's"));
        UnnamedFileTesting::noUnnamedFiles = noUnnamedFiles;
        const MoveFailure failure = moveFileInto(source, folder);
        const QString reason = describe(failure);
        QVERIFY(failure);
        QVERIFY2(reason.contains(QStringLiteral("already exists")), qPrintable(reason));
        QVERIFY(reason.contains(QFile::decodeName(folder)));
        QCOMPARE(readFile(target), QByteArray("already there"));
        if (!sourceIsTarget)
            QCOMPARE(readFile(source), QByteArray("the mover's"));
        QCOMPARE(namesIn(folder), QByteArrayList{"same.txt"});
        ::unlink(target.constData());
    }

    // Something is swapped into a path between the move's checks and its act:
    // the move acts on the folders it opened and the file it checked, never on
    // what the path leads to now.
    void swapsAfterTheCheckRedirectNothing_data()
    {
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<QByteArray>("swap");
        for (const bool across : {false, true}) {
            for (const char *swap : {"source folder to a link", "target folder to a link", "file to a folder",
                                     "file to a link to itself"})
                QTest::newRow((swap + QByteArray(across ? ", across" : ", same file system")).constData())
                    << across << QByteArray(swap);
        }
    }

    void swapsAfterTheCheckRedirectNothing()
    {
        QFETCH(bool, acrossFileSystems);
        QFETCH(QByteArray, swap);
        if (acrossFileSystems && !m_other)
            QSKIP("/dev/shm is on the same file system as the temporary folder here");
        const QByteArray from = dir("swap-from"), decoy = dir("swap-decoy");
        const QByteArray to = acrossFileSystems ? QFile::encodeName(m_other->path()) + "/to" : dir("swap-to");
        ::mkdir(to.constData(), 0755);
        QVERIFY(writeFile(from + "/f", "checked") && writeFile(decoy + "/f", "decoy"));
        const QByteArray swapped = swap.startsWith("source") ? from : swap.startsWith("target") ? to : from + "/f";
        // A link to the very file that was checked: opened through it, the
        // copy would be of the right file, but the name now holds a link.
        const bool toItself = swap.endsWith("itself");
        MoveHooks::afterChecks = [&] {
            ::rename(swapped.constData(), (swapped + ".old").constData());
            if (swap.endsWith("folder"))
                ::mkdir(swapped.constData(), 0755);
            else if (toItself)
                ::symlink("f.old", swapped.constData());
            else
                ::symlink(swap.startsWith("source") ? decoy.constData() : (decoy + "/in").constData(),
                          swapped.constData());
        };
        ::mkdir((decoy + "/in").constData(), 0755);
        const MoveFailure failure = moveFileInto(from + "/f", to);
        const QString reason = describe(failure);
        const bool moved = !failure;
        QCOMPARE(readFile(decoy + "/f"), QByteArray("decoy"));
        QVERIFY(namesIn(decoy + "/in").isEmpty());
        if (swap.endsWith("folder") || toItself) {
            QVERIFY(!moved);
            QVERIFY2(reason.contains("changed while it was being moved"), qPrintable(reason));
            struct stat info;
            QVERIFY(::lstat((from + "/f").constData(), &info) == 0);
            QVERIFY(toItself ? S_ISLNK(info.st_mode) : S_ISDIR(info.st_mode));
            QVERIFY(namesIn(to).isEmpty());
            if (toItself)
                QCOMPARE(readFile(from + "/f.old"), QByteArray("checked"));
        } else {
            QVERIFY2(moved, qPrintable(reason));
            const QByteArray landed = (swap.startsWith("target") ? to + ".old" : to) + "/f";
            QCOMPARE(readFile(landed), QByteArray("checked"));
        }
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QFile::decodeName(from),
                          QFile::decodeName(from + ".old"), QFile::decodeName(to),
                          QFile::decodeName(to + ".old"), QFile::decodeName(decoy)});
    }

    // The text names what is at fault: the file, or the chosen folder (never
    // the file for the folder's fault).
    void failuresNameWhatIsAtFault_data()
    {
        QTest::addColumn<bool>("sourceThere");
        QTest::addColumn<bool>("folderThere");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("source gone") << false << true << QByteArray("file.txt");
        QTest::newRow("folder gone") << true << false << QByteArray("file.txt");
        // Names are put into the text as they are, never read as its placeholders.
        QTest::newRow("source gone, name like a placeholder") << false << true << QByteArray("%1 %2.txt");
        QTest::newRow("folder gone, name like a placeholder") << true << false << QByteArray("%2 %1.txt");
    }

    void failuresNameWhatIsAtFault()
    {
        QFETCH(bool, sourceThere);
        QFETCH(bool, folderThere);
        QFETCH(QByteArray, name);
        const QByteArray source = dir("fault") + "/" + name;
        const QByteArray folder = folderThere ? dir("fault-to") : dir("fault") + "/no-such-folder-" + name;
        if (sourceThere)
            QVERIFY(writeFile(source, "stays"));
        const MoveFailure failure = moveFileInto(source, folder);
        const QString reason = describe(failure);
        QVERIFY(failure);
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
        const MoveFailure failure = moveFileInto(source, folder);
        const QString reason = describe(failure);
        const bool moved = !failure;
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
};

QTEST_GUILESS_MAIN(FileMoverTest)
#include "FileMoverTest.moc"
