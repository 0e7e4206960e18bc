// Drives the real window offscreen at scale, through its buttons, with
// scripted dialogs: a million result rows filled, all ticked by Ctrl+A and
// Space, filtered, saved and copied, and a search from the Start press to "Done.".
//
// usage: window_bench rows [COUNT]
//        window_bench search DIR BOUND_BYTES   (files greater than BOUND_BYTES)
#include "FakePlatformServices.h"
#include "MemorySettingsStore.h"
#include "results/ReportListModel.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The real window with scripted dialogs and settings held in memory, loaded with no arguments and
// shown.
struct Bench
{
    FakePlatformServices services;
    MemorySettingsStore settings;
    MainWindow window{services, settings};

    Bench()
    {
        window.load({});
        window.show();
        // One pass of events lets the show finish before anything is timed.
        QApplication::processEvents();
    }
};

// Wall time of the work in seconds.
double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

int rows(qsizetype count)
{
    Bench b;
    ReportListModel &list = b.window.resultList();
    const double fill = timed([&] {
        for (qsizetype i = 0; i < count; ++i)
            list.appendRow(QByteArray("/home/someone/projects/dunmarrow/build/folder")
                               + QByteArray::number(i % 997) + "/file-" + QByteArray::number(i) + ".bin",
                           quint64(i) * 37, SizeUnit::KB);
        list.flush();
        // The fill's time takes in one pass of events, so the view has seen the new rows.
        QApplication::processEvents();
    });
    QTableView *view = b.window.resultView();
    view->setFocus();
    // The current index is put on the first cell, so that Ctrl+A and Space act from there.
    view->setCurrentIndex(list.index(0, 0));
    const double tickAll = timed([&] {
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Space);
        QApplication::processEvents();
    });
    qsizetype ticked = 0;
    // Positions start at 1, and each checked row adds one to the count.
    for (qsizetype i = 1; i <= count; ++i)
        ticked += list.checked(i);
    // Each queued answer is the text given to the next input dialog the window opens; "file-" is
    // in every path.
    b.services.inputAnswers << "file-";
    // Every row holds it: none removed.
    const double filterKeep = timed([&] { b.window.clearNotContainingButton()->click(); });
    // "7.bin" matches the paths whose number ends in 7, such as file-17.bin: a tenth of the rows.
    b.services.inputAnswers << "7.bin";
    const double filterTenth = timed([&] { b.window.clearContainingButton()->click(); });
    QTemporaryDir dir;
    // The save dialog is answered with a file in a temporary folder, which goes away with the
    // folder at the end of this function.
    b.services.saveAnswers << QFile::encodeName(dir.filePath("rows.txt"));
    const double save = timed([&] { b.window.saveButton()->click(); });
    // The copy runs after the filters, on the rows that are left.
    const double copy = timed([&] { b.window.copyButton()->click(); });
    std::printf("rows %lld: fill %.3f s, Ctrl+A and Space %.3f s (%lld ticked), filter keeping all %.3f s, "
                "filter removing a tenth %.3f s, save %.3f s, copy %.3f s (%lld rows left, %lld messages)\n",
                static_cast<long long>(count), fill, tickAll, static_cast<long long>(ticked), filterKeep,
                filterTenth, save, copy,
                static_cast<long long>(list.count()), static_cast<long long>(b.services.messages().size()));
    return 0;
}

int search(const QString &dir, const QString &bound)
{
    Bench b;
    MainWindow &form = b.window;
    form.greaterThanOption()->click();
    form.greaterThanBox()->setText(bound);
    form.folderList().appendRow(QFile::encodeName(dir));
    QElapsedTimer timer;
    double toDone = 0;
    b.services.duringMessage = [&](const FakePlatformServices::Request &) { toDone = timer.nsecsElapsed() / 1e9; };
    timer.start();
    b.window.startButton()->click();
    std::printf("search %s > %s bytes: Start to \"Done.\" %.3f s, %lld rows, messages: %s\n", qPrintable(dir),
                qPrintable(bound), toDone, static_cast<long long>(form.resultList().count()),
                qPrintable(b.services.messages().join(QLatin1String(" | "))));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application is built, so the offscreen platform is used and no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The rows mode takes an optional count and defaults to a million; search needs exactly a
    // folder and a bound.
    if (args.size() >= 2 && args.at(1) == QLatin1String("rows"))
        return rows(args.size() > 2 ? args.at(2).toLongLong() : 1000000);
    if (args.size() == 4 && args.at(1) == QLatin1String("search"))
        return search(args.at(2), args.at(3));
    std::fprintf(stderr, "usage: window_bench rows [COUNT] | window_bench search DIR BOUND_BYTES\n");
    // Exit code 2 means the arguments were not understood.
    return 2;
}
