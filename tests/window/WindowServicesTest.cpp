/*
 * Data-driven tests of helpers the window uses: the file existence check, the help text,
 * line-break conversion, fitting long messages into a box, the message box's size on screen, and
 * starting the desktop opener with its failures reported. OpenersDone watches the whole
 * application so a test can wait until every opener process it started has been let go. The opener
 * test swaps PATH for a folder holding a fake xdg-open script and lowers the descriptor limit. It
 * restores PATH, that limit and the SIGXFSZ disposition before it waits.
 */
#include "TestFiles.h"
#include "base/ProcessSetup.h"
#include "window/FileExists.h"
#include "window/HelpMessage.h"
#include "window/MessageFit.h"
#include "window/QtPlatformServices.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

/// Counts the desktop openers the services are done with: each is a QProcess
/// let go (deleteLater) once its outcome is handled and any failure said.
class OpenersDone final : public QObject
{
public:
    // Filtering on the application object sees events sent to every object, including processes
    // the services create and own.
    OpenersDone() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Any QProcess scheduled for deletion counts, whoever made it.
        if (event->type() == QEvent::DeferredDelete && qobject_cast<QProcess *>(watched))
            ++count;
        // Returning false lets the event through, so the process is still deleted.
        return false;
    }
};

/// The Qt services as the program runs them (message boxes, the opener) and
/// the texts and checks they show.
class WindowServicesTest final : public QObject
{
    Q_OBJECT

private slots:
    void fileExists_data();
    void fileExists();
    void helpNamesWhereToAsk_data();
    void helpNamesWhereToAsk();
    void messageLineBreaks_data();
    void messageLineBreaks();
    void openerFailuresAreSaid_data();
    void openerFailuresAreSaid();
    void messageFitsItsRoom_data();
    void messageFitsItsRoom();
    void messageBoxStaysOnTheScreen_data();
    void messageBoxStaysOnTheScreen();

private:
    // One folder for the whole test object. The files written in fileExists_data stay there for
    // every row's run.
    QTemporaryDir m_dir;
};

void WindowServicesTest::fileExists_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("exists");
    writeTestFile(m_dir.filePath("file.txt"), "x");
    writeTestFile(m_dir.filePath(".hidden"), "");
    QTest::newRow("file") << m_dir.filePath("file.txt") << true;
    QTest::newRow("hidden empty file") << m_dir.filePath(".hidden") << true;
    QTest::newRow("folder") << m_dir.path() << true;
    QTest::newRow("nothing there") << m_dir.filePath("missing") << false;
    // A path that goes on below a regular file must count as missing rather than as the file.
    QTest::newRow("below a file") << m_dir.filePath("file.txt/x") << false;
    QTest::newRow("empty text") << QString() << false;
    // The path must not be read as ending at the NUL, which would name file.txt and answer true.
    QTest::newRow("NUL cuts nothing short") << m_dir.filePath("file.txt") + QChar(0) + "zz" << false;
}

void WindowServicesTest::fileExists()
{
    QFETCH(QString, path);
    QFETCH(bool, exists);
    QCOMPARE(FileExists(path), exists);
}

void WindowServicesTest::helpNamesWhereToAsk_data()
{
    QTest::addColumn<QString>("homePage");
    QTest::addColumn<QString>("support");
    QTest::addColumn<QString>("message");
    // A home page wins over a support address. Only its host is kept, with "/contact/" after it.
    const QString ask = QStringLiteral("Questions? Please contact Team Trelvane at ");
    QTest::newRow("home page: its contact page")
        << "https://dunmarrow.test/" << "help@dunmarrow.test" << ask + "https://dunmarrow.test/contact/";
    QTest::newRow("home page below a path: the host's contact page")
        << "https://dunmarrow.test/apps/dunmarrow/" << "" << ask + "https://dunmarrow.test/contact/";
    QTest::newRow("only a support address") << "" << "help@dunmarrow.test" << ask + "help@dunmarrow.test";
    QTest::newRow("neither: the manual page") << "" << ""
                                              << "Questions? The manual page answers most: man dunmarrow";
}

void WindowServicesTest::helpNamesWhereToAsk()
{
    QFETCH(QString, homePage);
    QFETCH(QString, support);
    QFETCH(QString, message);
    QCOMPARE(helpMessageText(homePage, support), message);
}

void WindowServicesTest::messageLineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR LF") << "a\r\nb" << "a\nb";
    QTest::newRow("CR CR is an empty line") << "a\r\rb" << "a\n\nb";
    QTest::newRow("failure report shape") << "\r\nloc at line 1\r\rPlease\r\rFile: x" << "\nloc at line 1\n\nPlease\n\nFile: x";
    QTest::newRow("LF alone kept") << "a\nb" << "a\nb";
    // A lone CR becomes LF, and LF then CR is two breaks, not one CR LF pair.
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << "a\n\nb";
}

void WindowServicesTest::messageLineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(QtPlatformServices::displayText(text), shown);
}

// The desktop's opener as the program runs it, replaced by a script in PATH.
void WindowServicesTest::openerFailuresAreSaid_data()
{
    // An empty script means no xdg-open is written, so PATH holds no opener at all.
    QTest::addColumn<QByteArray>("script"); // the body of xdg-open; none: there is no xdg-open
    QTest::addColumn<QString>("reason");    // how the reason given starts; empty: it opened
    QTest::newRow("opens") << QByteArray("exit 0") << QString();
    QTest::newRow("no xdg-open") << QByteArray() << "no program to open it with: xdg-open cannot be started";
    QTest::newRow("nothing to open it with") << QByteArray("exit 4") << "no program to open it with was found";
    QTest::newRow("a tool missing") << QByteArray("exit 3") << "a program the desktop's opener needs is missing";
    // The shell kills itself, so the opener ends by a signal rather than with an exit code.
    QTest::newRow("killed") << QByteArray("kill -9 $$") << "the desktop's opener crashed";
}

void WindowServicesTest::openerFailuresAreSaid()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, reason);
    QTemporaryDir bin;
    const QString argumentFile = bin.filePath("argument");
    const QString limitsFile = bin.filePath("limits");
    if (!script.isEmpty()) {
        // It also notes the descriptor limit and the signals ignored that it was started with.
        writeTestFile(bin.filePath("xdg-open"), "#!/bin/sh\nprintf %s \"$1\" > '" + argumentFile.toUtf8() + "'\n"
                      "{ ulimit -Sn; while read -r key value; do [ \"$key\" != SigIgn: ] || echo $value; done < /proc/$$/status; } > '"
                      + limitsFile.toUtf8() + "'\n" + script + "\n");
        // Owner read and execute only; without the execute bit the shell script could not be
        // started.
        QVERIFY(QFile::setPermissions(bin.filePath("xdg-open"), QFile::ReadOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8()); // the script needs nothing but the shell
    // What the program sets for itself at its start, the opener does not get.
    rlimit given{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &given), 0);
    rlimit low = given;
    // The opener must see this 256, the limit in place before prepareProcess(512) ran, and not
    // whatever the program sets for itself.
    low.rlim_cur = 256;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // Saved as the test found it. The opener is expected to inherit this disposition, and the last
    // check compares against it.
    struct sigaction fileSizeSignal {};
    ::sigaction(SIGXFSZ, nullptr, &fileSizeSignal);
    prepareProcess(512);
    QtPlatformServices services;
    OpenersDone done;
    QStringList said;
    // The opener must get this text byte for byte: the encoded invalid byte and the "%25" are not
    // decoded or encoded again.
    const QUrl url(QStringLiteral("file:///tmp/na%EFve%20%25.txt")); // not UTF-8, and a "%" of its own
    services.openUrl(url, [&said](const QString &why) { said << why; });
    // This second start is also let go, so two processes are awaited, but only the first call can
    // report a reason.
    services.openUrl(url, {}); // nobody to tell: nothing goes wrong either
    qputenv("PATH", path);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &given), 0);
    ::sigaction(SIGXFSZ, &fileSizeSignal, nullptr);
    // Both outcomes handled, however long the openers take on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(done.count == 2, 120000);
    if (reason.isEmpty()) {
        QVERIFY(said.isEmpty());
    } else {
        // With one caller to tell, a failure gives exactly one reason.
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().startsWith(reason), qPrintable(said.first()));
    }
    // The argument file exists only if a script ran and got that far.
    QCOMPARE(QFile::exists(argumentFile), !script.isEmpty());
    if (!script.isEmpty()) {
        QFile argument(argumentFile);
        QVERIFY(argument.open(QIODevice::ReadOnly));
        QCOMPARE(argument.readAll(), QByteArray("file:///tmp/na%EFve%20%25.txt"));
        QFile limitsNoted(limitsFile);
        QVERIFY(limitsNoted.open(QIODevice::ReadOnly));
        const QList<QByteArray> limits = limitsNoted.readAll().split('\n');
        QCOMPARE(limits.value(0), QByteArray("256"));
        // SigIgn is a hex mask in which signal n is bit n-1.
        const bool ignoresFileSize = limits.value(1).toULongLong(nullptr, 16) & (1ULL << (SIGXFSZ - 1));
        QCOMPARE(ignoresFileSize, fileSizeSignal.sa_handler == SIG_IGN); // as this test was started
    }
}

void WindowServicesTest::messageFitsItsRoom_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unchanged");
    const QString deep = "/" + QStringList(500, "abcdefgh").join('/') + "/end.txt";  // 4,508 characters
    const QString flat = "/" + QString(5000, 'x') + "/end.txt";                        // one long name
    QTest::newRow("short text as it is") << "Done." << true;
    QTest::newRow("help with its web address") << "Questions? Please contact us at https://x.example/contact/" << true;
    QTest::newRow("deep path") << "Cannot move " + deep + ": no space" << false;
    QTest::newRow("one long name") << "File: " + flat << false;
    QTest::newRow("many lines") << QStringList(400, "a line").join('\n') << false;
    QTest::newRow("many long lines") << QStringList(40, deep).join('\n') << false;
    QTest::newRow("emoji never split") << QString(3000, QChar(0x3042)) + QString::fromUtf8("\xF0\x9F\x98\x80") << false;
}

void WindowServicesTest::messageFitsItsRoom()
{
    QFETCH(QString, text);
    QFETCH(bool, unchanged);
    const QFontMetrics metrics(QApplication::font());
    // The room is 500 pixels wide and 20 lines of the application font tall.
    const QSize room(500, 20 * metrics.lineSpacing());
    const QString fitted = fitMessage(text, metrics, room);
    if (unchanged)
        QCOMPARE(fitted, text);
    const QStringList lines = fitted.split('\n');
    QVERIFY2(lines.size() <= 20, qPrintable(QString::number(lines.size())));
    if (!text.contains('\n')) // one line, however long, reads as a few rows
        QVERIFY2(lines.size() <= 4, qPrintable(QString::number(lines.size())));
    for (const QString &line : lines) {
        QVERIFY2(metrics.horizontalAdvance(line) <= room.width(), qPrintable(line));
        // A line ending in a high surrogate would mean a surrogate pair had been split across two
        // lines.
        QVERIFY(line.isEmpty() || !line.back().isHighSurrogate());
    }
    // What is kept is the start and the end: a path's folder and its file name.
    QCOMPARE(fitted.left(4), text.left(4));
    // In the emoji row, the last four units hold both halves of the pair, so the emoji must
    // survive whole.
    QCOMPARE(fitted.right(4), text.right(4));
}

void WindowServicesTest::messageBoxStaysOnTheScreen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    // The title is null here, so the width check below asks only for 150 pixels.
    QTest::newRow("5,000-byte path") << "Cannot move /" + QStringList(555, "abcdefgh").join('/') << QString();
    QTest::newRow("one name of 5,000") << "File: /" + QString(5000, 'x') << "Application Error";
    QTest::newRow("a short title keeps its room") << "Done." << "Application Error";
}

void WindowServicesTest::messageBoxStaysOnTheScreen()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QWidget window;
    QtPlatformServices services;
    services.setParentWindow(&window);
    // The available geometry leaves out the desktop's panels, so the box must fit in what remains.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect shown;
    // messageBox blocks in its own modal loop. This zero timer fires inside that loop, measures
    // the box with its frame, and closes it so that messageBox returns.
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        shown = box->frameGeometry();
        box->close();
    });
    services.messageBox(text, PlatformServices::Exclamation, title);
    QVERIFY2(shown.width() <= screen.width() && shown.height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2 on %3 x %4").arg(shown.width()).arg(shown.height())
                            .arg(screen.width()).arg(screen.height())));
    // Wide enough for the title beside three buttons of a Wayland title bar.
    QVERIFY(shown.width() >= QFontMetrics(QApplication::font()).horizontalAdvance(title) + 150);
}


// Builds the application object the widgets need and runs every private slot, each with the rows
// of its _data function.
QTEST_MAIN(WindowServicesTest)
#include "WindowServicesTest.moc"
