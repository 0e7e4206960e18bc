#include "ActionFixtures.h"
#include "actions/GioTrash.h"
#include "actions/TrashAction.h"
#include "FakePlatformServices.h"

#include <QCoreApplication>
#include <QDir>
#include "UnprivilegedProgram.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <unistd.h>

using namespace ActionFixtures;

namespace {
/// The temporary home whose trash the tests use; set before GLib reads it.
QByteArray g_home;
}

/// The freedesktop trash through GIO, and the trash action over the result list.
class TrashTest final : public QObject
{
    Q_OBJECT

private:
    FakePlatformServices m_services;

    static QByteArray trashDir() { return g_home + "/.local/share/Trash"; }

    static QByteArray file(const QByteArray &name)
    {
        const QByteArray folder = g_home + "/files";
        ::mkdir(folder.constData(), 0755);
        writeFile(folder + '/' + name, name);
        return folder + '/' + name;
    }

private slots:
    void init()
    {
        m_services = FakePlatformServices();
        m_services.trashBehaviour = trashFile;
    }

    void trashKeepsTheOriginalPath_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("plain.txt");
        QTest::newRow("blank and percent") << QByteArray("a b%20c.txt");
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe.bin");
    }

    void trashKeepsTheOriginalPath()
    {
        QFETCH(QByteArray, name);
        const QByteArray path = file(name);
        QString reason;
        QVERIFY2(trashFile(path, &reason), qPrintable(reason));
        QVERIFY(!exists(path));
        QCOMPARE(readFile(trashDir() + "/files/" + name), name);
        const QByteArray info = readFile(trashDir() + "/info/" + name + ".trashinfo");
        QVERIFY2(info.startsWith("[Trash Info]\n"), info.constData());
        const qsizetype at = info.indexOf("\nPath=") + 6;
        QVERIFY(at > 6);
        const QByteArray encoded = info.mid(at, info.indexOf('\n', at) - at);
        QCOMPARE(QByteArray::fromPercentEncoding(encoded), path);
    }

    // A file the trash cannot take is named once, in a short text; a path
    // longer than the trash can take is refused and the file stays.
    void trashRefusalNamesTheFileOnce_data()
    {
        QTest::addColumn<bool>("longPath");
        QTest::addColumn<bool>("there");
        QTest::newRow("missing file") << false << false;
        QTest::newRow("5,000-byte path") << true << true;
    }

    void trashRefusalNamesTheFileOnce()
    {
        QFETCH(bool, longPath);
        QFETCH(bool, there);
        const QByteArray folder = longPath ? deepFolder(g_home, 5000) : g_home + "/files";
        const QByteArray path = folder + "/never-there";
        if (there)
            QVERIFY(writeFile(path, "stays"));
        QString reason;
        QVERIFY(!trashFile(path, &reason));
        QCOMPARE(reason.count(QFile::decodeName(path)), 1);
        QVERIFY2(reason.size() < path.size() + 80, qPrintable(reason));
        QCOMPARE(exists(path), there);
    }

    // An unprivileged user cannot take a file out of a folder it may not write:
    // the trash must fail and the file must stay, never be deleted instead.
    void trashDeniedLeavesTheFile()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run the helper as an unprivileged user");
        QTemporaryDir base;
        const QByteArray root = QFile::encodeName(base.path());
        const QByteArray home = root + "/nobody", locked = root + "/locked";
        const QByteArray path = locked + "/kept.txt";
        QVERIFY(::chmod(root.constData(), 0755) == 0 && ::mkdir(home.constData(), 0700) == 0
                && ::chown(home.constData(), 65534, 65534) == 0
                && ::mkdir(locked.constData(), 0755) == 0 && writeFile(path, "kept")
                && ::chown(path.constData(), 65534, 65534) == 0);
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QFile::decodeName(home));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QFile::decodeName(home) + QStringLiteral("/data"));
        helper.setProcessEnvironment(env);
        const UnprivilegedProgram self(QCoreApplication::applicationFilePath());
        helper.start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                      QStringLiteral("--clear-groups"), self.path(),
                      QStringLiteral("--trash-helper"), QFile::decodeName(path)});
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 1); // 1: refused with a reason naming the file
        QCOMPARE(readFile(path), QByteArray("kept"));
    }

    void checkedFilesGoAfterOneQuestion()
    {
        const QByteArrayList paths{file("one"), file("two"), file("three")};
        auto list = makeList(paths, {1, 3});
        m_services.messageAnswers.enqueue(PlatformServices::Yes);
        int yields = 0;
        const TrashOutcome outcome = sendCheckedToTrash(*list, m_services, [&] { ++yields; });
        QCOMPARE(yields, 3);
        const auto messages = m_services.of(QStringLiteral("message"));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].style, int(PlatformServices::YesNo));
        QVERIFY(messages[0].text.contains(QStringLiteral("2 checked files")));
        QVERIFY(messages[0].text.contains(QFile::decodeName(paths[0])));
        QCOMPARE(m_services.trashed, (QByteArrayList{paths[0], paths[2]}));
        QCOMPARE(outcome.trashed, 2);
        QCOMPARE(rowsOf(*list), QByteArrayList{paths[1]});
        QVERIFY(!exists(paths[0]) && exists(paths[1]) && !exists(paths[2]));
    }

    void rowsTwoAndThreeOfFive()
    {
        const QByteArrayList paths{file("r1"), file("r2"), file("r3"), file("r4"), file("r5")};
        auto list = makeList(paths, {2, 3});
        m_services.messageAnswers.enqueue(PlatformServices::Yes);
        sendCheckedToTrash(*list, m_services, {});
        QCOMPARE(rowsOf(*list), (QByteArrayList{paths[0], paths[3], paths[4]}));
    }

    void answerNoChangesNothing()
    {
        const QByteArrayList paths{file("n1"), file("n2")};
        auto list = makeList(paths, {1, 2});
        m_services.messageAnswers.enqueue(PlatformServices::No);
        const TrashOutcome outcome = sendCheckedToTrash(*list, m_services, {});
        QVERIFY(!outcome.confirmed);
        QVERIFY(m_services.of(QStringLiteral("trash")).isEmpty());
        QCOMPARE(rowsOf(*list), paths);
        QVERIFY(list->checked(1) && list->checked(2));
        QVERIFY(exists(paths[0]) && exists(paths[1]));
    }

    void noCheckedRowAsksNothing()
    {
        const QByteArrayList paths{file("u1")};
        auto list = makeList(paths, {});
        sendCheckedToTrash(*list, m_services, {});
        QVERIFY(m_services.requests.isEmpty());
        QCOMPARE(rowsOf(*list), paths);
    }

    // A file that stays keeps its row; one that had vanished loses its row; a
    // folder now at a row's path is not taken; all are named in one message
    // after the list is updated.
    void filesThatCouldNotGoAreNamedInOneMessage()
    {
        const QByteArray stays = file("stays"), goes = file("goes"), vanished = file("vanished");
        const QByteArray folder = file("folder");
        ::unlink(vanished.constData());
        QVERIFY(::unlink(folder.constData()) == 0 && ::mkdir(folder.constData(), 0755) == 0);
        m_services.trashBehaviour = [&](const QByteArray &path, QString *reason) {
            if (path != stays)
                return trashFile(path, reason);
            *reason = QStringLiteral("no trash on this file system");
            return false;
        };
        auto list = makeList({stays, goes, vanished, folder}, {1, 2, 3, 4});
        m_services.messageAnswers.enqueue(PlatformServices::Yes);
        const TrashOutcome outcome = sendCheckedToTrash(*list, m_services, {});
        QCOMPARE(outcome.failures.size(), 3u);
        QCOMPARE(rowsOf(*list), (QByteArrayList{stays, folder}));
        QVERIFY(exists(stays) && exists(folder));
        const auto messages = m_services.of(QStringLiteral("message"));
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[1].style, int(PlatformServices::Exclamation));
        QVERIFY(messages[1].text.contains(QFile::decodeName(stays)));
        QVERIFY(messages[1].text.contains(QFile::decodeName(vanished)));
        QVERIFY(messages[1].text.contains(QFile::decodeName(folder) + " to the trash: it is a folder"));
        QVERIFY(!messages[1].text.contains(QFile::decodeName(goes)));
    }
};

/// Runs the trash of one file as whoever started it; exit 0 trashed, 1 refused
/// with a reason naming the file, 2 refused without.
static int trashHelper(const char *path)
{
    QString reason;
    if (trashFile(QByteArray(path), &reason))
        return 0;
    std::fprintf(stderr, "%s\n", qPrintable(reason));
    return reason.contains(QString::fromLocal8Bit(path)) ? 1 : 2;
}

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--trash-helper")
        return trashHelper(argv[2]);
    char pattern[] = "/tmp/dunmarrow-trash-home-XXXXXX";
    if (!::mkdtemp(pattern))
        return 3;
    g_home = pattern;
    // GLib caches the data folder at its first use: set it before any GIO call.
    ::setenv("HOME", pattern, 1);
    ::setenv("XDG_DATA_HOME", (g_home + "/.local/share").constData(), 1);
    QCoreApplication app(argc, argv);
    TrashTest test;
    const int failed = QTest::qExec(&test, argc, argv);
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QFile::decodeName(g_home)});
    return failed;
}

#include "TrashTest.moc"
