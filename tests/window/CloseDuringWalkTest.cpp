// Closing the main window in the middle of a search ends the process there:
// no "Done." and no other dialog comes after it. Run in a child process,
// since the process really ends.
#include "WindowFixture.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <cstdio>

namespace {

int childSearchesAndClosesTheWindow()
{
    QTemporaryDir tree;
    for (int i = 0; i < 20; ++i)
        makeFile(tree.filePath(QStringLiteral("d%1/f.bin").arg(i)), 10);
    WindowFixture w;
    w.window.endProcessOnClose();
    w.window.show();
    w.choose(SizeMode::GreaterThan, "0", "Bytes");
    w.folders().appendRow(QFile::encodeName(tree.path()));
    w.services.duringMessage = [](const FakePlatformServices::Request &request) {
        std::printf("MESSAGE %s\n", qPrintable(request.text));
        std::fflush(stdout);
    };
    QTimer::singleShot(0, &w.window, [&] { w.window.close(); });
    w.window.startButton()->click();
    std::printf("RETURNED\n");
    return 3;
}

} // namespace

class CloseDuringWalkTest final : public QObject
{
    Q_OBJECT

private slots:
    void closingMidSearchEndsTheProcessWithoutAnotherDialog()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return childSearchesAndClosesTheWindow();
    CloseDuringWalkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CloseDuringWalkTest.moc"
