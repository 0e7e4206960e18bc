#include "ActionFixtures.h"
#include "actions/FileMover.h"
#include "actions/MoveHooks.h"
#include "actions/MoveReasons.h"
#include "base/UnnamedFile.h"
#include "UnprivilegedProgram.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtEndian>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>

using namespace ActionFixtures;

namespace {

constexpr uid_t nobody = 65534;

/// A POSIX ACL as the kernel stores it: the owner rw, user 1000 r, the group
/// r, mask r, others nothing (so it goes with mode 0640).
QByteArray aclGrantingUser1000()
{
    const auto entry = [](quint16 tag, quint16 perm, quint32 id) {
        QByteArray bytes(8, '\0');
        qToLittleEndian(tag, bytes.data());
        qToLittleEndian(perm, bytes.data() + 2);
        qToLittleEndian(id, bytes.data() + 4);
        return bytes;
    };
    QByteArray acl(4, '\0');
    qToLittleEndian(quint32(2), acl.data());
    return acl + entry(0x01, 6, ~0u) + entry(0x02, 4, 1000) + entry(0x04, 4, ~0u)
           + entry(0x10, 4, ~0u) + entry(0x20, 0, ~0u);
}

QByteArray attribute(const QByteArray &path, const char *name)
{
    char value[256];
    const ssize_t n = ::lgetxattr(path.constData(), name, value, sizeof value);
    return n < 0 ? QByteArray() : QByteArray(value, n);
}

} // namespace

/// Moves to another file system: what must survive the copy, and what must
/// never be left behind or lost whatever happens on the way.
class CrossDeviceMoveTest final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_other;
    QByteArray m_from;
    QByteArray m_to;

    QByteArray source(const QByteArray &content)
    {
        const QByteArray path = m_from + "/file.bin";
        writeFile(path, content);
        return path;
    }

    /// A fresh tmpfs of the given size (as mount takes it), mounted until the
    /// test ends; empty when this machine does not let the test mount one.
    QByteArray smallFileSystem(const char *size)
    {
        const QByteArray small = QFile::encodeName(m_home.path()) + "/small";
        ::mkdir(small.constData(), 0755);
        if (::mount("tmpfs", small.constData(), "tmpfs", 0, QByteArray("size=") + size) != 0)
            return {};
        return small;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_other = folderOnAnotherFileSystem();
        if (!m_other)
            QSKIP("/dev/shm is on the same file system as the temporary folder here");
    }

    void init()
    {
        m_from = QFile::encodeName(m_home.path()) + "/from";
        m_to = QFile::encodeName(m_other->path()) + "/to";
        QVERIFY(::mkdir(m_from.constData(), 0755) == 0 && ::mkdir(m_to.constData(), 0755) == 0);
    }

    void cleanup()
    {
        ::umount2((QFile::encodeName(m_home.path()) + "/small").constData(), MNT_DETACH);
        MoveHooks::afterPiece = nullptr;
        MoveHooks::beforeRemoval = nullptr;
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QFile::decodeName(m_from),
                                                 QFile::decodeName(m_to)});
    }

    // Another program changes the source between the copy and its removal:
    // the source must stay with its new content and the copy with the old;
    // a source that another program removed meanwhile leaves the copy.
    void aChangedSourceStays_data()
    {
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<bool>("copyStays");
        QTest::newRow("saved anew by rename") << QByteArray("rename") << true;
        QTest::newRow("edited in place") << QByteArray("edit") << true;
        QTest::newRow("edited in place, size and time put back") << QByteArray("edit back") << true;
        QTest::newRow("removed") << QByteArray("remove") << true;
        QTest::newRow("renamed by another program") << QByteArray("rename away") << false;
    }

    void aChangedSourceStays()
    {
        QFETCH(QByteArray, change);
        QFETCH(bool, copyStays);
        const QByteArray path = source("old version");
        MoveHooks::beforeRemoval = [&] {
            struct stat before;
            ::stat(path.constData(), &before);
            if (change == "remove")
                ::unlink(path.constData());
            if (change == "rename away")
                ::rename(path.constData(), (m_from + "/away").constData());
            if (change == "remove" || change == "rename away")
                return;
            if (change == "rename") {
                writeFile(m_from + "/.file.bin.new", "the new version");
                ::rename((m_from + "/.file.bin.new").constData(), path.constData());
                return;
            }
            const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
            ::pwrite(fd, change == "edit" ? "NEW version!" : "NEW version", change == "edit" ? 12 : 11, 0);
            if (change == "edit back") {
                const struct timespec times[2] = {before.st_atim, before.st_mtim};
                ::futimens(fd, times);
            }
            ::close(fd);
        };
        const MoveFailure failure = moveFileInto(path, m_to);
        const QString reason = describe(failure);
        QVERIFY(failure);
        const char *says = change == "remove" ? "moved or removed it meanwhile"
                           : copyStays        ? "changed while it was being moved"
                                              : "taken back";
        QVERIFY2(reason.contains(says), qPrintable(reason));
        QVERIFY(readFile(path) != "old version");
        QCOMPARE(readFile(m_to + "/file.bin"), copyStays ? QByteArray("old version") : QByteArray());
    }

    // Root moving other users' files out of a shared folder (as /tmp is) keeps
    // their owner, group, set-id bits, private modes, ACLs and other attributes.
    void ownerModeAndAttributesStay_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("withAttributes");
        QTest::addColumn<bool>("link");
        QTest::newRow("set-user-id program") << 04755u << false << false;
        QTest::newRow("private file") << 0600u << false << false;
        QTest::newRow("set-group-id, ACL and attribute") << 02640u << true << false;
        QTest::newRow("another user's link") << 0777u << false << true;
    }

    void ownerModeAndAttributesStay()
    {
        QFETCH(uint, mode);
        QFETCH(bool, withAttributes);
        QFETCH(bool, link);
        if (::geteuid() != 0)
            QSKIP("needs root to give the file another owner");
        const QByteArray path = link ? m_from + "/file.bin" : source("owned by nobody");
        QVERIFY(::chown(m_from.constData(), nobody, nobody) == 0 && ::chmod(m_from.constData(), 01777) == 0);
        QVERIFY(!link || ::symlink("elsewhere", path.constData()) == 0);
        QCOMPARE(::lchown(path.constData(), nobody, nobody), 0);
        QVERIFY(link || ::chmod(path.constData(), mode) == 0);
        const QByteArray acl = aclGrantingUser1000();
        if (withAttributes
            && (::setxattr(path.constData(), "user.origin", "scan", 4, 0) != 0
                || ::setxattr(path.constData(), "system.posix_acl_access", acl.constData(), acl.size(), 0) != 0))
            QSKIP("the temporary folder's file system takes no ACLs or user attributes");
        const MoveFailure failure = moveFileInto(path, m_to);
        const QString reason = describe(failure);
        QVERIFY2(!failure, qPrintable(reason));
        const QByteArray moved = m_to + "/file.bin";
        struct stat landed;
        QCOMPARE(::lstat(moved.constData(), &landed), 0);
        QCOMPARE(S_ISLNK(landed.st_mode), link);
        QCOMPARE(landed.st_uid, nobody);
        QCOMPARE(landed.st_gid, nobody);
        QCOMPARE(landed.st_mode & 07777, mode);
        const bool targetTakesThem = ::setxattr(m_to.constData(), "user.probe", "1", 1, 0) == 0;
        if (withAttributes && targetTakesThem) {
            QCOMPARE(attribute(moved, "user.origin"), QByteArray("scan"));
            QCOMPARE(attribute(moved, "system.posix_acl_access"), acl);
        }
    }

    // A move as an ordinary user: what this user may not do is found out before
    // anything is copied, named with the path at fault (the file, or the chosen
    // folder), and never leaves the file in two places; an owner that cannot be
    // kept takes the set-id bits along. "steps" are what the helper does on the
    // way: after the copy it locks or shuts the source's folder or puts another
    // file in the copy's place, or names the copy through /proc.
    void unprivilegedMove_data()
    {
        QTest::addColumn<uint>("fromMode");
        QTest::addColumn<uid_t>("fromOwner");
        QTest::addColumn<uid_t>("fileOwner");
        QTest::addColumn<uid_t>("toOwner");
        QTest::addColumn<bool>("near");         // the chosen folder is on the source's file system
        QTest::addColumn<QByteArray>("steps");
        QTest::addColumn<QByteArray>("culprit"); // "file", "to", or empty for a move
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("source folder not writable") << 0755u << 0u << nobody << nobody << false << QByteArray("-") << QByteArray("file") << QByteArray("Permission denied");
        QTest::newRow("shared folder, another's file") << 01777u << 0u << 0u << nobody << false << QByteArray("-") << QByteArray("file") << QByteArray("owner");
        QTest::newRow("target folder not writable") << 0755u << nobody << nobody << 0u << false << QByteArray("-") << QByteArray("to") << QByteArray("Permission denied");
        QTest::newRow("target folder not writable, same file system") << 0755u << nobody << nobody << 0u << true << QByteArray("-") << QByteArray("to") << QByteArray("Permission denied");
        QTest::newRow("removal refused after the copy") << 0755u << nobody << nobody << nobody << false << QByteArray("lock") << QByteArray("file") << QByteArray("taken back");
        QTest::newRow("source not checkable after the copy") << 0755u << nobody << nobody << nobody << false << QByteArray("shut") << QByteArray("file") << QByteArray("Permission denied");
        QTest::newRow("removal refused, copy replaced meanwhile") << 0755u << nobody << nobody << nobody << false << QByteArray("lock,replace") << QByteArray("file") << QByteArray("could not be taken back");
        QTest::newRow("another's set-user-id file") << 0755u << nobody << 0u << nobody << false << QByteArray("-") << QByteArray() << QByteArray();
        QTest::newRow("copy named through /proc") << 0755u << nobody << nobody << nobody << false << QByteArray("proc") << QByteArray() << QByteArray();
    }

    void unprivilegedMove()
    {
        QFETCH(uint, fromMode);
        QFETCH(uid_t, fromOwner);
        QFETCH(uid_t, fileOwner);
        QFETCH(uid_t, toOwner);
        QFETCH(bool, near);
        QFETCH(QByteArray, steps);
        QFETCH(QByteArray, culprit);
        QFETCH(QByteArray, says);
        if (::geteuid() != 0)
            QSKIP("needs root to run the helper as an unprivileged user");
        const QByteArray path = source("content");
        const QByteArray to = near ? QFile::encodeName(m_home.path()) + "/near" : m_to;
        QVERIFY(::chmod(QFile::encodeName(m_home.path()).constData(), 0755) == 0
                && ::chmod(QFile::encodeName(m_other->path()).constData(), 0755) == 0
                && ::chown(m_from.constData(), fromOwner, fromOwner) == 0
                && ::chmod(m_from.constData(), fromMode) == 0
                && ::chown(path.constData(), fileOwner, fileOwner) == 0
                && ::chmod(path.constData(), 04755) == 0
                && (!near || ::mkdir(to.constData(), 0755) == 0)
                && ::chown(to.constData(), toOwner, toOwner) == 0);
        const UnprivilegedProgram self(QCoreApplication::applicationFilePath());
        QProcess helper;
        helper.start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                      QStringLiteral("--clear-groups"), self.path(), QStringLiteral("--move-helper"),
                      QFile::decodeName(path), QFile::decodeName(to), QString::fromLatin1(steps)});
        QVERIFY(helper.waitForFinished(30000));
        const QString reason = QString::fromLocal8Bit(helper.readAllStandardOutput());
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("%1/near").arg(m_home.path())});
        QCOMPARE(helper.exitCode(), culprit.isEmpty() ? 0 : 1);
        const QByteArray moved = to + "/file.bin";
        if (culprit.isEmpty()) {
            struct stat landed;
            QCOMPARE(::stat(moved.constData(), &landed), 0);
            QCOMPARE(landed.st_uid, nobody);
            QCOMPARE(landed.st_mode & 07777, fileOwner == nobody ? 04755u : 0755u);
            QVERIFY(!exists(path));
            return;
        }
        const QByteArray named = culprit == "file" ? path : to;
        QVERIFY2(reason.contains(QFile::decodeName(named)) && reason.contains(says), qPrintable(reason));
        QCOMPARE(reason.contains("taken back"), steps != "-"); // else found out before copying
        QCOMPARE(readFile(path), QByteArray("content"));
        if (steps.contains("replace"))
            QCOMPARE(readFile(moved), QByteArray("another's"));
        else
            QVERIFY(namesIn(m_to).isEmpty());
    }

    // A sparse file keeps its holes, so it fits where its blocks fit, and keeps
    // its full size when its last part is a hole; a file whose blocks do not
    // fit is refused before a byte is written, with the figures the right way round.
    void sparseFileOntoSmallFileSystem_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("dataEach");
        QTest::addColumn<bool>("holeAtEnd");
        QTest::addColumn<bool>("fits");
        QTest::newRow("1 GiB, a few KiB of data") << (qint64(1) << 30) << qint64(3000) << false << true;
        QTest::newRow("1 GiB, a hole at the end") << (qint64(1) << 30) << qint64(3000) << true << true;
        QTest::newRow("80 MiB of data") << (qint64(80) << 20) << (qint64(80) << 20) << false << false;
    }

    void sparseFileOntoSmallFileSystem()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, dataEach);
        QFETCH(bool, holeAtEnd);
        QFETCH(bool, fits);
        const QByteArray small = smallFileSystem("64m");
        if (small.isEmpty())
            QSKIP("cannot mount a tmpfs here");
        const QByteArray path = source({});
        const QByteArray piece(qsizetype(dataEach), 'd');
        QList<qint64> at = fits ? QList<qint64>{0, size / 2, size - dataEach} : QList<qint64>{0};
        if (holeAtEnd)
            at.removeLast();
        const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        for (const qint64 offset : at)
            QCOMPARE(::pwrite(fd, piece.constData(), piece.size(), offset), piece.size());
        QCOMPARE(::ftruncate(fd, size), 0);
        struct stat before;
        QCOMPARE(::fstat(fd, &before), 0);
        ::close(fd);

        const MoveFailure failure = moveFileInto(path, small);
        const QString reason = describe(failure);
        QCOMPARE(!failure, fits);
        if (!fits) {
            const QString needed = QLocale().formattedDataSize(before.st_blocks * 512, 1,
                                                               QLocale::DataSizeTraditionalFormat);
            QVERIFY2(reason.contains("not enough free space") && reason.contains(QFile::decodeName(small))
                         && reason.contains("(" + needed + " needed"),
                     qPrintable(reason));
            QCOMPARE(QFileInfo(QFile::decodeName(path)).size(), size);
            QVERIFY(namesIn(small).isEmpty());
            return;
        }
        const QByteArray moved = small + "/file.bin";
        struct stat landed;
        QCOMPARE(::stat(moved.constData(), &landed), 0);
        QCOMPARE(qint64(landed.st_size), size);
        QVERIFY2(landed.st_blocks * 512 < 1024 * 1024, "the holes were filled in");
        const int in = ::open(moved.constData(), O_RDONLY | O_CLOEXEC);
        QByteArray back(piece.size() + 1, 'x');
        for (const qint64 offset : at) {
            const qsizetype wanted = offset + back.size() > size ? piece.size() : back.size();
            QCOMPARE(::pread(in, back.data(), wanted, offset), wanted);
            QCOMPARE(back.left(piece.size()), piece);
            if (wanted > piece.size())
                QCOMPARE(back.at(piece.size()), '\0');
        }
        ::close(in);
    }

    // A copy that does not get exactly the source's bytes is never put in place:
    // the source reads short (it shrank, or a network file system reports a
    // stale size) or the target takes a write only in part. The source stays,
    // nothing is left in the folder, and the reason says what happened.
    void aCopyThatFallsShortKeepsTheSource_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<QString>("says");
        const QString changed = QStringLiteral("changed while it was being moved");
        QTest::newRow("source shrinks mid-copy") << QByteArray("shrink") << changed;
        QTest::newRow("source shrinks where a hole begins") << QByteArray("shrink to hole") << changed;
        QTest::newRow("target fills up inside a write") << QByteArray("fill") << QString::fromLocal8Bit(std::strerror(ENOSPC));
        QTest::newRow("file-size limit inside a write") << QByteArray("limit") << QString::fromLocal8Bit(std::strerror(EFBIG));
    }

    void aCopyThatFallsShortKeepsTheSource()
    {
        QFETCH(QByteArray, fault);
        QFETCH(QString, says);
        constexpr qint64 MiB = 1 << 20;
        const QByteArray content(2 * MiB, 's');
        const QByteArray path = source(content);
        if (fault == "shrink to hole") { // data, a hole of 1 MiB, data
            const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
            QVERIFY(::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, MiB, MiB) == 0
                    && ::pwrite(fd, "end", 3, 3 * MiB) == 3);
            ::close(fd);
        }
        const QByteArray to = fault == "fill" ? smallFileSystem("4m") : m_to;
        if (to.isEmpty())
            QSKIP("cannot mount a tmpfs here");
        struct rlimit limit;
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &limit); });
        if (fault == "limit") {
            std::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit lower = {rlim_t(3 * MiB / 2), limit.rlim_max};
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &lower), 0);
        }
        bool struck = false;
        MoveHooks::afterPiece = [&] { // once, after the first MiB
            if (std::exchange(struck, true))
                return;
            if (fault.startsWith("shrink"))
                ::truncate(path.constData(), fault == "shrink" ? 3 * MiB / 2 : MiB);
            struct statvfs fs;
            if (fault == "fill" && ::statvfs(to.constData(), &fs) == 0)
                writeFile(to + "/filler", QByteArray(qsizetype(fs.f_bavail * fs.f_frsize) - 100000, 'f'));
        };
        const MoveFailure failure = moveFileInto(path, to);
        const QString reason = describe(failure);
        const bool moved = !failure;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QVERIFY(!moved);
        QVERIFY2(reason.contains(says), qPrintable(reason));
        if (!fault.startsWith("shrink"))
            QCOMPARE(readFile(path), content);
        QVERIFY(exists(path));
        QCOMPARE(namesIn(to), fault == "fill" ? QByteArrayList{"filler"} : QByteArrayList{});
    }

    // The copy's name could not be written to disk (the folder's flush fails):
    // the source must stay and the copy be taken back.
    void anUnflushedNameKeepsTheSource()
    {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty()
            || QProcess::execute(strace, {QStringLiteral("-qq"), QStringLiteral("-o"),
                                          QStringLiteral("/dev/null"), QStringLiteral("true")}) != 0)
            QSKIP("strace is not installed or may not trace here");
        const QByteArray path = source("content");
        QProcess helper;
        // The helper's first fsync is the copy's, its second the folder's.
        helper.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                              QStringLiteral("/dev/null"), QStringLiteral("-e"), QStringLiteral("trace=fsync"),
                              QStringLiteral("-e"), QStringLiteral("inject=fsync:error=EIO:when=2"),
                              QCoreApplication::applicationFilePath(), QStringLiteral("--move-helper"),
                              QFile::decodeName(path), QFile::decodeName(m_to), QStringLiteral("-")});
        QVERIFY(helper.waitForFinished(30000));
        const QString reason = QString::fromLocal8Bit(helper.readAllStandardOutput());
        QCOMPARE(helper.exitCode(), 1);
        QVERIFY2(reason.contains(QString::fromLocal8Bit(std::strerror(EIO))) && reason.contains("taken back"),
                 qPrintable(reason));
        QCOMPARE(readFile(path), QByteArray("content"));
        QVERIFY(namesIn(m_to).isEmpty());
    }

    // A kill in the middle of the copy leaves the target folder as it was;
    // where the file system has no unnamed files it leaves the hidden copy,
    // which the next move into the folder removes.
    void killMidCopyLeavesNothingThatStays_data()
    {
        QTest::addColumn<bool>("noUnnamedFiles");
        QTest::newRow("unnamed copy") << false;
        QTest::newRow("no unnamed files: the next move removes the hidden copy") << true;
    }

    void killMidCopyLeavesNothingThatStays()
    {
        QFETCH(bool, noUnnamedFiles);
        const QByteArray path = source(QByteArray(20 << 20, 'k'));
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(ready[0]);
            UnnamedFileTesting::noUnnamedFiles = noUnnamedFiles;
            MoveHooks::afterPiece = [&] {
                if (::write(ready[1], "!", 1) == 1)
                    for (;;)
                    ::pause();
            };
            ::_exit(moveFileInto(path, m_to) ? 1 : 0);
        }
        ::close(ready[1]);
        char signal = 0;
        const ssize_t got = ::read(ready[0], &signal, 1);
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QCOMPARE(got, 1); // else the child ended before it copied anything
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(QFileInfo(QFile::decodeName(path)).size(), qint64(20 << 20));
        const QByteArrayList left = namesIn(m_to);
        QVERIFY2(noUnnamedFiles ? left.size() == 1 && left.first().startsWith(".dunmarrow-move-") : left.isEmpty(),
                 left.join(' ').constData());
        const QByteArray next = m_from + "/next.bin";
        QVERIFY(writeFile(next, "next"));
        QVERIFY2(!moveFileInto(next, m_to), "the next move failed");
        QCOMPARE(namesIn(m_to), QByteArrayList{"next.bin"});
    }
};

/// Moves one file as whoever started it, taking the steps named in the
/// comma-separated list (see unprivilegedMove). Prints the reason; exit 0
/// moved, 1 refused.
static int moveHelper(const char *path, const char *folder, const QByteArray &steps)
{
    const QByteArray source(path), target = QByteArray(folder) + "/file.bin";
    UnnamedFileTesting::nameThroughProc = steps.contains("proc");
    MoveHooks::beforeRemoval = [&] {
        if (steps.contains("replace")) {
            writeFile(target + ".new", "another's");
            ::rename((target + ".new").constData(), target.constData());
        }
        if (steps.contains("lock") || steps.contains("shut"))
            ::chmod(folderOf(source).constData(), steps.contains("shut") ? 0 : 0555);
    };
    const MoveFailure failure = moveFileInto(source, QByteArray(folder));
    const QString reason = describe(failure);
    const bool moved = !failure;
    std::printf("%s\n", qPrintable(reason));
    return moved ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc == 5 && QByteArray(argv[1]) == "--move-helper")
        return moveHelper(argv[2], argv[3], QByteArray(argv[4]));
    QCoreApplication app(argc, argv);
    CrossDeviceMoveTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CrossDeviceMoveTest.moc"
