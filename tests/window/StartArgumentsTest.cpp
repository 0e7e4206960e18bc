// What "dunmarrow [FOLDER...]" makes of its arguments, against real folders.
#include "window/StartArguments.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks how startFolders turns command-line words into a folder list and complaint lines, and how
// startRequest chooses between help, version and the window. initTestCase builds a temporary tree
// holding a sub-folder literally named --help and a plain file, then makes that tree the current
// folder so relative arguments resolve inside it. The data rows write the tree as "@", and the
// test swaps in its real path for arguments, expected folders and expected complaints alike before
// comparing.
class StartArgumentsTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void foldersAreTakenAsTheBrowserGivesThem_data();
    void foldersAreTakenAsTheBrowserGivesThem();
    void helpAndVersionAskForNoWindow();

private:
    QTemporaryDir m_dir;
};

void StartArgumentsTest::initTestCase()
{
    // The sub-folder named --help lets the "after --" row show that a word following "--" is taken
    // as a folder and not as an option.
    QVERIFY(QDir(m_dir.path()).mkpath("sub/--help"));
    QFile file(m_dir.filePath("notes.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Relative rows such as "./sub/." and "notes.txt" resolve against this folder, so it must be
    // current before any row runs.
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

// Arguments and what comes of them; "@" stands for the temporary folder.
void StartArgumentsTest::foldersAreTakenAsTheBrowserGivesThem_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("complaints");
    QTest::newRow("folders in order") << QStringList{"@/sub", "@"} << QStringList{"@/sub", "@"} << QStringList{};
    QTest::newRow("trailing slash") << QStringList{"@/sub//"} << QStringList{"@/sub"} << QStringList{};
    QTest::newRow("root") << QStringList{"/"} << QStringList{"/"} << QStringList{};
    QTest::newRow("relative") << QStringList{"./sub/.", "."} << QStringList{"@/sub", "@"} << QStringList{};
    // The plain file and the missing path are dropped from the list, and each gives one complaint
    // in argument order; the missing one carries the system's error text.
    QTest::newRow("file and missing skipped")
        << QStringList{"notes.txt", "@/sub", "@/gone"} << QStringList{"@/sub"}
        << QStringList{"skipped \"notes.txt\": not a folder", "skipped \"@/gone\": No such file or directory"};
    QTest::newRow("after --") << QStringList{"--", "sub/--help"} << QStringList{"@/sub/--help"} << QStringList{};
}

void StartArgumentsTest::foldersAreTakenAsTheBrowserGivesThem()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, complaints);
    const auto expand = [this](QStringList texts) {
        QList<QByteArray> out;
        for (QString &text : texts)
            out.append(QFile::encodeName(text.replace(QLatin1Char('@'), m_dir.path())));
        return out;
    };
    QList<QByteArray> argumentBytes = expand(arguments);
    // A program name goes first so that startFolders sees a conventional argv; argv points into
    // argumentBytes, which must outlive the call.
    argumentBytes.prepend("dunmarrow");
    std::vector<char *> argv;
    for (QByteArray &argument : argumentBytes)
        argv.push_back(argument.data());
    QList<QByteArray> said;
    QCOMPARE(startFolders(int(argv.size()), argv.data(), said), expand(folders));
    QCOMPARE(said, expand(complaints));
}

void StartArgumentsTest::helpAndVersionAskForNoWindow()
{
    const auto requestOf = [](QList<QByteArray> arguments) {
        std::vector<char *> argv;
        for (QByteArray &argument : arguments)
            argv.push_back(argument.data());
        return startRequest(int(argv.size()), argv.data());
    };
    // "--help" counts even after a folder; only a preceding "--" turns it into a folder, which
    // leaves the window as the request.
    QCOMPARE(requestOf({"dunmarrow", "/tmp", "--help"}), StartRequest::Help);
    QCOMPARE(requestOf({"dunmarrow", "--version"}), StartRequest::Version);
    QCOMPARE(requestOf({"dunmarrow", "--", "--help"}), StartRequest::Window);
    QCOMPARE(requestOf({"dunmarrow", "/tmp"}), StartRequest::Window);
}

QTEST_GUILESS_MAIN(StartArgumentsTest)
#include "StartArgumentsTest.moc"
