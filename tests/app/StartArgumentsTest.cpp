// What "dunmarrow [FOLDER...]" makes of its arguments, against real folders.
#include "FrozenShare.h"
#include "app/StartArguments.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Tests startFolders and startRequest on built argv arrays, and then the real program started with
// no display it can reach.
class StartArgumentsTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void foldersAreTakenAsTheBrowserGivesThem_data();
    void foldersAreTakenAsTheBrowserGivesThem();
    void aFolderOnAFrozenShareIsTakenWithoutWaiting();
    void optionsAskForNoWindow_data();
    void optionsAskForNoWindow();
    void programEndsWithoutAWindow_data();
    void programEndsWithoutAWindow();

private:
    // Holds sub, sub/--help and an empty notes.txt, and is the working folder while the tests run.
    QTemporaryDir m_dir;
};

void StartArgumentsTest::initTestCase()
{
    QVERIFY(QDir(m_dir.path()).mkpath("sub/--help"));
    QFile file(m_dir.filePath("notes.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Relative arguments such as "." and "notes.txt" are resolved against this folder.
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

// Arguments and what comes of them; "@" stands for the temporary folder.
void StartArgumentsTest::foldersAreTakenAsTheBrowserGivesThem_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("complaints");
    QTest::newRow("folders in order") << QStringList{"@/sub", "@"} << QStringList{"@/sub", "@"} << QStringList{};
    // Repeated trailing slashes are dropped, while "/" alone stays as it is.
    QTest::newRow("trailing slash") << QStringList{"@/sub//"} << QStringList{"@/sub"} << QStringList{};
    QTest::newRow("root") << QStringList{"/"} << QStringList{"/"} << QStringList{};
    // "." segments are removed and relative names become absolute.
    QTest::newRow("relative") << QStringList{"./sub/.", "."} << QStringList{"@/sub", "@"} << QStringList{};
    // A file and a missing path are each skipped with one complaint, which quotes the argument as
    // given. Only the real folder remains.
    QTest::newRow("file and missing skipped")
        << QStringList{"notes.txt", "@/sub", "@/gone"} << QStringList{"@/sub"}
        << QStringList{"skipped \"notes.txt\": not a folder", "skipped \"@/gone\": No such file or directory"};
    // After "--" a name that looks like an option is taken as a folder.
    QTest::newRow("after --") << QStringList{"--", "sub/--help"} << QStringList{"@/sub/--help"} << QStringList{};
}

void StartArgumentsTest::foldersAreTakenAsTheBrowserGivesThem()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, complaints);
    // Replaces every "@" with the temporary folder and encodes the result as file-name bytes, so
    // expected values match the bytes startFolders returns.
    const auto expand = [this](QStringList texts) {
        QList<QByteArray> out;
        for (QString &text : texts)
            out.append(QFile::encodeName(text.replace(QLatin1Char('@'), m_dir.path())));
        return out;
    };
    QList<QByteArray> argumentBytes = expand(arguments);
    argumentBytes.prepend("dunmarrow");
    // The pointers go into argumentBytes' own buffers, which stay alive and unchanged through the
    // call.
    std::vector<char *> argv;
    for (QByteArray &argument : argumentBytes)
        argv.push_back(argument.data());
    QList<QByteArray> said;
    // Folders come back in argument order, and complaints arrive through said.
    QCOMPARE(startFolders(int(argv.size()), argv.data(), said), expand(folders));
    QCOMPARE(said, expand(complaints));
}

// The start does not wait for a share that stopped answering: what cannot be
// told in time is taken as the folder it is named as.
void StartArgumentsTest::aFolderOnAFrozenShareIsTakenWithoutWaiting()
{
    FrozenShare share;
    // The test is skipped, not failed, where a share cannot be set up.
    if (!share.unavailable().isEmpty())
        QSKIP(qPrintable(share.unavailable()));
    QVERIFY(QDir().mkpath(share.served() + "/inside"));
    // The folder is made through the served side but named through the mount point, so looking at
    // it has to go through the share.
    QByteArray folder = QFile::encodeName(share.mountPoint() + "/inside");
    char program[] = "dunmarrow";
    char *argv[] = {program, folder.data()};
    share.freeze();
    QList<QByteArray> said;
    // Runs while the share is frozen; the argument is expected back unchanged and with no
    // complaint.
    const QList<QByteArray> folders = startFolders(2, argv, said);
    QVERIFY2(share.frozen(), "the start waited for the share");
    share.thaw();
    QCOMPARE(folders, QList<QByteArray>{folder});
    QCOMPARE(said, QList<QByteArray>{});
}

void StartArgumentsTest::optionsAskForNoWindow_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<StartRequest>("request");
    QTest::addColumn<QByteArray>("unknown");
    // A help option still counts when it comes after a folder.
    QTest::newRow("--help after a folder") << QByteArrayList{"/tmp", "--help"} << StartRequest::Help << QByteArray();
    QTest::newRow("-h") << QByteArrayList{"-h"} << StartRequest::Help << QByteArray();
    QTest::newRow("--version") << QByteArrayList{"--version"} << StartRequest::Version << QByteArray();
    // After "--" nothing is read as an option, not even "--help" or an unknown "-x".
    QTest::newRow("after --") << QByteArrayList{"--", "--help", "-x"} << StartRequest::Window << QByteArray();
    QTest::newRow("folder") << QByteArrayList{"/tmp"} << StartRequest::Window << QByteArray();
    // A lone "-" is a name, not an option.
    QTest::newRow("lone dash is a name") << QByteArrayList{"-"} << StartRequest::Window << QByteArray();
    // The unknown "-x" comes before "--help" and wins, and it is the one reported.
    QTest::newRow("unknown short") << QByteArrayList{"/tmp", "-x", "--help"} << StartRequest::UnknownOption
                                   << QByteArray("-x");
    QTest::newRow("unknown long") << QByteArrayList{"--recursive"} << StartRequest::UnknownOption
                                  << QByteArray("--recursive");
    // Qt's own options are passed over together with their values, whether the value is separate
    // or joined with "=".
    QTest::newRow("Qt's options and their values") << QByteArrayList{"-platform", "xcb", "--style=Fusion", "-reverse"}
                                                   << StartRequest::Window << QByteArray();
    // "-h" here is the value of "-style", so it does not ask for help.
    QTest::newRow("a Qt option's value is no option") << QByteArrayList{"-style", "-h"} << StartRequest::Window
                                                      << QByteArray();
    // "-reverse" takes no value, so "-reverse=1" is not recognised as a Qt option.
    QTest::newRow("Qt flag with a value") << QByteArrayList{"-reverse=1"} << StartRequest::UnknownOption
                                          << QByteArray("-reverse=1");
}

void StartArgumentsTest::optionsAskForNoWindow()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(StartRequest, request);
    QFETCH(QByteArray, unknown);
    arguments.prepend("dunmarrow");
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    // Stays empty unless the request is UnknownOption.
    QByteArray named;
    QCOMPARE(startRequest(int(argv.size()), argv.data(), &named), request);
    QCOMPARE(named, unknown);
}

// The program itself, with no display reachable: what it prints and its status.
void StartArgumentsTest::programEndsWithoutAWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");     // DISPLAY; WAYLAND_DISPLAY is unset
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");      // how standard output starts
    QTest::addColumn<QByteArray>("error");    // how standard error starts
    QTest::addColumn<int>("errorLines");
    // Help goes to standard output with status 0 and nothing at all on standard error.
    QTest::newRow("-h") << QStringList{"-h"} << "" << 0 << QByteArray("usage: dunmarrow") << QByteArray() << 0;
    QTest::newRow("--help") << QStringList{"--help"} << "" << 0 << QByteArray("usage: dunmarrow") << QByteArray()
                            << 0;
    // An unknown option gets status 2 and five lines on standard error, beginning with the
    // complaint and then the usage text.
    QTest::newRow("unknown option") << QStringList{"-q"} << "" << 2 << QByteArray()
                                    << QByteArray("dunmarrow: unknown option \"-q\"\nusage: dunmarrow") << 5;
    QTest::newRow("no display set") << QStringList{"/tmp"} << "" << 1 << QByteArray()
                                    << QByteArray("dunmarrow: no display to open the window on") << 1;
    // The display number is chosen so that no server answers it, which forces the connection to
    // fail.
    QTest::newRow("display not reachable") << QStringList{} << ":97531" << 1 << QByteArray()
                                           << QByteArray("dunmarrow: cannot open the window: the display \":97531\"")
                                           << 1;
}

void StartArgumentsTest::programEndsWithoutAWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, error);
    QFETCH(int, errorLines);
    // WAYLAND_DISPLAY is removed and xcb is forced, so the only display the program can try is the
    // DISPLAY given by the row.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", display);
    // Settings are looked up inside the temporary folder, not in the real configuration folder.
    environment.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    QProcess program;
    program.setProcessEnvironment(environment);
    // The program's path comes from the DUNMARROW environment variable.
    program.start(qEnvironmentVariable("DUNMARROW"), arguments);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit); // not Qt's abort
    QCOMPARE(program.exitCode(), status);
    const QByteArray said = program.readAllStandardOutput();
    const QByteArray complained = program.readAllStandardError();
    // An empty expected output means standard output must be empty, not merely start with nothing.
    QVERIFY2(said.startsWith(out) && (!out.isEmpty() || said.isEmpty()), said.constData());
    QVERIFY2(complained.startsWith(error), complained.constData());
    // The line count catches extra text after the expected start of standard error.
    QCOMPARE(complained.count('\n'), errorLines);
}

QTEST_GUILESS_MAIN(StartArgumentsTest)
#include "StartArgumentsTest.moc"
