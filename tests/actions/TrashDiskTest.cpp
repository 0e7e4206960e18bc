#include "ActionFixtures.h"
#include "MountedDisk.h"
#include "TrashEntry.h"
#include "UnprivilegedProgram.h"
#include "actions/FreedesktopTrash.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>
#include <sys/mount.h>
#include <unistd.h>

using namespace ActionFixtures;

namespace {

constexpr uid_t Nobody = 65534;

struct stat statOf(const QByteArray &path)
{
    struct stat info = {};
    ::lstat(path.constData(), &info);
    return info;
}

/// Runs a program as "nobody" with the home given; its exit code, or -1.
int asNobody(const QString &program, const QStringList &arguments, const QByteArray &home,
             const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QFile::decodeName(home));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList user{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups"), program};
    process.start(QStringLiteral("setpriv"), user + arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

/// The trash of files on another file system than the home: the trash folder
/// at the top of that disk, and what happens when the disk cannot take it.
class TrashDiskTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: each case mounts a file system of its own and runs the trash as another user");
    }

    // The file goes to the trash folder at the top of its own disk, named
    // below that top, or by its whole path where the path runs through a link.
    void trashGoesToItsDisk_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QByteArray>("trashFolder");
        QTest::addColumn<QString>("cause");
        const QByteArray own = ".Trash-" + QByteArray::number(::geteuid());
        QTest::newRow("no trash folder yet") << QString() << own << QString();
        QTest::newRow("shared sticky .Trash")
            << QStringLiteral("sticky") << ".Trash/" + QByteArray::number(::geteuid()) << QString();
        QTest::newRow(".Trash not sticky") << QStringLiteral("not sticky") << own << QString();
        QTest::newRow(".Trash a link") << QStringLiteral("link") << own << QString();
        QTest::newRow("path through a link") << QStringLiteral("path link") << own << QString();
        QTest::newRow("trash folder of another user") << QStringLiteral("foreign") << own
                                                      << QStringLiteral("not this user's alone");
        QTest::newRow("read-only disk") << QStringLiteral("read-only") << own << QStringLiteral("Read-only");
    }

    void trashGoesToItsDisk()
    {
        QFETCH(QString, setup);
        QFETCH(QByteArray, trashFolder);
        QFETCH(QString, cause);
        const MountedDisk disk;
        QVERIFY(disk.mounted());
        const QByteArray top = disk.path();
        QVERIFY(::mkdir((top + "/real").constData(), 0755) == 0 && writeFile(top + "/real/f.txt", "kept"));
        QByteArray path = top + "/real/f.txt";
        QByteArray place = "real/f.txt";
        if (setup == "sticky" || setup == "not sticky")
            QVERIFY(::mkdir((top + "/.Trash").constData(), 0777) == 0
                    && ::chmod((top + "/.Trash").constData(), setup == "sticky" ? 01777 : 0777) == 0);
        if (setup == "link")
            QVERIFY(::mkdir((top + "/shared").constData(), 01777) == 0
                    && ::chmod((top + "/shared").constData(), 01777) == 0 && ::symlink("shared", (top + "/.Trash").constData()) == 0);
        if (setup == "path link") {
            QVERIFY(::symlink("real", (top + "/via").constData()) == 0);
            path = place = top + "/via/f.txt";
        }
        if (setup == "foreign")
            QVERIFY(::mkdir((top + '/' + trashFolder).constData(), 0700) == 0
                    && ::chown((top + '/' + trashFolder).constData(), Nobody, Nobody) == 0);
        if (setup == "read-only")
            QVERIFY(::mount(nullptr, top.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        const struct stat before = statOf(path);
        QString reason;
        const bool trashed = trashFile(path, &reason);
        if (!cause.isEmpty()) {
            QVERIFY(!trashed);
            QVERIFY2(reason.contains(cause), qPrintable(reason));
            QCOMPARE(readFile(path), QByteArray("kept"));
            QVERIFY(namesIn(top + '/' + trashFolder + "/info").size() <= 1); // "(cannot list)" or nothing
            return;
        }
        QVERIFY2(trashed, qPrintable(reason));
        QVERIFY(!exists(path));
        const struct stat after = statOf(top + '/' + trashFolder + "/files/f.txt");
        QVERIFY(after.st_ino == before.st_ino && after.st_dev == before.st_dev);
        const QString problem
            = TrashEntry::infoProblem(readFile(top + '/' + trashFolder + "/info/f.txt.trashinfo"), place);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A user whose folder it may not write: the trash must fail and the file
    // must stay, never be deleted instead.
    void deniedFileStays()
    {
        QTemporaryDir base;
        const QByteArray root = QFile::encodeName(base.path());
        const QByteArray home = root + "/nobody", locked = root + "/locked";
        const QByteArray path = locked + "/kept.txt";
        QVERIFY(::chmod(root.constData(), 0755) == 0 && ::mkdir(home.constData(), 0700) == 0
                && ::chown(home.constData(), Nobody, Nobody) == 0 && ::mkdir(locked.constData(), 0755) == 0
                && writeFile(path, "kept") && ::chown(path.constData(), Nobody, Nobody) == 0);
        const UnprivilegedProgram self(QCoreApplication::applicationFilePath());
        QCOMPARE(asNobody(self.path(), {QStringLiteral("--trash"), QFile::decodeName(path)}, home), 1);
        QCOMPARE(readFile(path), QByteArray("kept"));
    }

    // A disk filled by its user: the trash fails and the file stays, with no
    // info file left; once there is room the trash succeeds and trash-cli
    // puts the file back from there.
    void fullDiskThenRestore_data()
    {
        QTest::addColumn<bool>("trashMade");
        QTest::addColumn<bool>("homeOnDisk");
        QTest::newRow("disk's trash folder not made yet") << false << false;
        QTest::newRow("disk's trash folder made") << true << false;
        QTest::newRow("home trash on the full disk") << true << true;
    }

    void fullDiskThenRestore()
    {
        QFETCH(bool, trashMade);
        QFETCH(bool, homeOnDisk);
        if (QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"), {"/sbin", "/usr/sbin"}).isEmpty())
            QSKIP("mkfs.ext4 (e2fsprogs) is not installed");
        const MountedDisk disk(8);
        QVERIFY(disk.mounted());
        const QByteArray top = disk.path();
        QTemporaryDir elsewhere;
        QByteArray home = QFile::encodeName(elsewhere.path()) + "/home";
        QByteArray trash = top + "/.Trash-65534";
        if (homeOnDisk) {
            home = top + "/home";
            trash = home + "/.local/share/Trash";
        }
        const QByteArray path = top + "/docs/keep.txt";
        const QByteArray content = QByteArray("what the user wants back\n").repeated(100);
        QVERIFY(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755) == 0);
        const QByteArrayList owned{top, home, top + "/docs", path, home + "/.local", home + "/.local/share",
                                   trash, trash + "/files", trash + "/info"};
        for (const QByteArray &folder : owned.mid(0, 3) + (trashMade ? owned.mid(4) : QByteArrayList{}))
            QVERIFY(::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST);
        QVERIFY(writeFile(path, content));
        for (const QByteArray &made : owned)
            ::chown(made.constData(), Nobody, Nobody);
        const QString dd = QStringLiteral("dd");
        // Big blocks first, then the last odd kilobytes.
        for (const char *size : {"64k", "1k"})
            asNobody(dd, {QStringLiteral("if=/dev/zero"), "of=" + QFile::decodeName(top + "/filler") + size,
                          QStringLiteral("bs=") + size, QStringLiteral("status=none")},
                     home);
        const UnprivilegedProgram self(QCoreApplication::applicationFilePath());
        const QStringList trashIt{QStringLiteral("--trash"), QFile::decodeName(path)};
        QCOMPARE(asNobody(self.path(), trashIt, home), 1);
        QCOMPARE(readFile(path), content);
        const QByteArrayList infos = namesIn(trash + "/info"); // "(cannot list ...)" where never made
        QVERIFY(infos.size() <= 1 && !infos.value(0).endsWith(".trashinfo"));

        QVERIFY(::unlink((top + "/filler64k").constData()) == 0);
        QCOMPARE(asNobody(self.path(), trashIt, home), 0);
        QVERIFY(!exists(path));
        const QString restore = QStandardPaths::findExecutable(QStringLiteral("trash-restore"));
        if (restore.isEmpty())
            QSKIP("trash-restore (trash-cli) is not installed: the restore is not tried");
        asNobody(restore, {QFile::decodeName(top + "/docs")}, home, "0\n");
        QCOMPARE(readFile(path), content);
    }
};

int main(int argc, char **argv)
{
    // Run as another user by the tests: trash one file; 0 trashed, 1 refused
    // with a reason naming the file, 2 refused without.
    if (argc == 3 && QByteArray(argv[1]) == "--trash") {
        QString reason;
        if (trashFile(QByteArray(argv[2]), &reason))
            return 0;
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        return reason.contains(QString::fromLocal8Bit(argv[2])) ? 1 : 2;
    }
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()) + "/.local/share");
    QCoreApplication app(argc, argv);
    TrashDiskTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TrashDiskTest.moc"
