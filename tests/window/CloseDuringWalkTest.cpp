// Closing the main window in the middle of a search ends the process there:
// no "Done." and no other dialog comes after it. In the middle of a save that
// rewrites a file in place it waits until the file is whole. Run in a child
// process, since the process really ends; the parent owns the files, so
// nothing is left behind.
#include "WindowFixture.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int SavedRows = 200000; // many write blocks, with pumps between them
const QByteArray SavedRow = QByteArray("/srv/a-long-enough-folder/of-results/file.bin");

int childClosesTheWindowDuring(const QString &action, const QString &path)
{
    WindowFixture w;
    w.window.endProcessOnClose();
    w.window.show();
    const auto close = [&] { QTimer::singleShot(0, &w.window, [&] { w.window.close(); }); };
    w.services.duringMessage = [&](const FakePlatformServices::Request &request) {
        if (request.style != PlatformServices::YesNo) // not whether to overwrite
            std::printf("MESSAGE %s%s\n", qPrintable(request.text), w.window.isVisible() ? "" : " (window gone)");
        std::fflush(stdout);
    };
    if (action == "search") {
        close();
        w.choose(SizeMode::GreaterThan, "0", "Bytes");
        w.folders().appendRow(QFile::encodeName(path));
        w.window.startButton()->click();
        std::printf("RETURNED\n");
        return 3;
    }
    for (int i = 0; i < SavedRows; ++i)
        w.results().appendRow(SavedRow, 1, SizeUnit::Bytes);
    w.services.saveAnswers << QFile::encodeName(path);
    w.services.messageAnswers << PlatformServices::Yes;
    // Closed at the first pump once the rewrite has begun: the file starts with the new rows.
    QTimer rewriting;
    QObject::connect(&rewriting, &QTimer::timeout, [&] {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.read(SavedRow.size()) == SavedRow) {
            rewriting.stop();
            w.window.close();
        }
    });
    rewriting.start(1);
    QTimer::singleShot(0, w.window.saveButton(), &QPushButton::click);
    return QCoreApplication::exec();
}

} // namespace

class CloseDuringWalkTest final : public QObject
{
    Q_OBJECT

private slots:
    void closingMidWalk_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("search ends without another dialog") << "search" << QByteArray();
        QTest::newRow("save in place ends whole, then the program") << "save" << QByteArray("MESSAGE Done.\n");
    }

    void closingMidWalk()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, output);
        QTemporaryDir dir;
        const QString path = dir.filePath("results.txt");
        for (int i = 0; i < 20 && action == "search"; ++i)
            makeFile(dir.filePath(QStringLiteral("d%1/f.bin").arg(i)), 10);
        // A second name makes the save rewrite the file in place.
        QVERIFY(action == "search" || (makeFile(path, 10 << 20), ::link(QFile::encodeName(path), QFile::encodeName(path + "2")) == 0));
        QProcess child;
        // The child's own temporary folders too, since its end skips their removal.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QVERIFY(QDir(dir.path()).mkdir("tmp"));
        environment.insert("TMPDIR", dir.filePath("tmp"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), action, dir.path()});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), output);
        QFile saved(path);
        QVERIFY(action == "search" || (saved.open(QIODevice::ReadOnly) && saved.readAll() == (SavedRow + "\r\n").repeated(SavedRows)));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        const QString action = QString::fromLocal8Bit(argv[2]);
        const QString folder = QString::fromLocal8Bit(argv[3]);
        return childClosesTheWindowDuring(action, action == "search" ? folder : folder + "/results.txt");
    }
    CloseDuringWalkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CloseDuringWalkTest.moc"
