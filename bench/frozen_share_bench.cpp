// How the window fares on a share whose server stops answering (sshfs frozen
// with SIGSTOP, see tests/support/FrozenShare.h): the longest gap between two
// ticks of a 5 ms timer in the window's loop while a move into the share is
// held frozen mid-copy, and a save of a long list into it mid-write, and while
// the folder browser waits on a frozen folder;
// and the time from a close during a frozen move to the end of the window's
// thread, and (on an X display) whether the window is gone while the share is
// still frozen; and for a search frozen once its first row is listed, the
// longest gap while frozen and the time from Stop to "Done.". Root, sshfs,
// openssh-sftp-server; `local N`: the cost of the worker per row where
// nothing waits.
// usage: frozen_share_bench move|save|browser|close|close-mid|search [FROZEN_MS] | local [FILES]
#include "FakePlatformServices.h"
#include "FrozenShare.h"
#include "FrozenShareSteps.h"
#include "MemorySettingsStore.h"
#include "results/ReportListModel.h"
#include "window/FolderBrowser.h"
#include "window/MainWindow.h"

#include <QElapsedTimer>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

/// The real window, loaded, with scripted dialogs and settings in memory.
struct Window
{
    FakePlatformServices services;
    MemorySettingsStore settings;
    MainWindow window{services, settings};
    Window() { window.load({}); }
    ReportListModel &results() { return window.resultList(); }
};

qint64 nowNs()
{
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

/// Ticks every 5 ms and keeps the longest gap between two ticks.
struct GapMeter
{
    QTimer timer;
    qint64 last = nowNs();
    qint64 longest = 0;
    GapMeter()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = nowNs();
            longest = std::max(longest, now - last);
            last = now;
        });
        timer.start();
    }
};

/// Freezes the share for `ms` once the copy in the target folder holds 16 MiB
/// (sshfs has no unnamed files, so the copy has a hidden name while it grows).
void freezeMidCopy(FrozenShare &share, const QString &servedTarget, int ms)
{
    auto *probe = new QTimer;
    probe->setInterval(1);
    QObject::connect(probe, &QTimer::timeout, [&share, servedTarget, ms, probe] {
        const QFileInfoList copies = QDir(servedTarget).entryInfoList(QDir::Files | QDir::Hidden);
        if (copies.isEmpty() || copies.first().size() < (16 << 20))
            return;
        probe->stop();
        probe->deleteLater();
        share.freeze();
        QTimer::singleShot(ms, [&share] { share.thaw(); });
    });
    probe->start();
}

QString makeShareFile(FrozenShare &share, qint64 size)
{
    QDir().mkpath(share.served() + "/target");
    const QString source = QDir::tempPath() + "/frozen_share_bench.bin";
    QFile file(source);
    if (file.open(QIODevice::WriteOnly)) {
        const QByteArray block(1 << 20, 'x');
        for (qint64 written = 0; written < size; written += block.size())
            file.write(block);
    }
    return source;
}

int benchMove(FrozenShare &share, int frozenMs)
{
    const QString source = makeShareFile(share, 256 << 20);
    Window w;
    w.window.show();
    w.results().appendRow(QFile::encodeName(source), 1, SizeUnit::Bytes);
    w.results().setChecked(1, true);
    w.services.folderAnswers << QFile::encodeName(share.mountPoint() + "/target");
    QElapsedTimer whole;
    whole.start();
    GapMeter gaps;
    freezeMidCopy(share, share.served() + "/target", frozenMs);
    w.window.moveButton()->click();
    std::printf("move of 256 MiB into the share, frozen %d ms mid-copy: %lld ms in all, longest gap between ticks %.1f ms, moved: %s\n",
                frozenMs, whole.elapsed(), gaps.longest / 1e6, QFile::exists(source) ? "no" : "yes");
    QFile::remove(share.served() + "/target/frozen_share_bench.bin");
    return 0;
}

int benchSave(FrozenShare &share, int frozenMs)
{
    QDir().mkpath(share.served() + "/target");
    Window w;
    w.window.show();
    const QByteArray row("/srv/a-long-enough-folder/of-results/and-a-file-name.bin");
    constexpr int rows = 1000000;
    for (int i = 0; i < rows; ++i)
        w.results().appendRow(row, 1, SizeUnit::Bytes);
    const QString saved = share.served() + "/target/list.txt";
    w.services.saveAnswers << QFile::encodeName(share.mountPoint() + "/target/list.txt");
    QElapsedTimer whole;
    whole.start();
    GapMeter gaps;
    freezeMidCopy(share, share.served() + "/target", frozenMs);
    w.window.saveButton()->click();
    std::printf("save of a list of %d rows into the share, frozen %d ms mid-write: %lld ms in all, longest gap between ticks %.1f ms, saved: %s\n",
                rows, frozenMs, whole.elapsed(), gaps.longest / 1e6,
                QFileInfo(saved).size() == qint64(rows) * (row.size() + 2) ? "yes" : "no");
    QFile::remove(saved);
    return 0;
}

void settle(const FolderBrowser &browser)
{
    while (browser.isWaiting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int benchBrowser(FrozenShare &share, int frozenMs)
{
    QDir().mkpath(share.served() + "/inside");
    FolderBrowser browser("Please select folder:", QFile::encodeName(share.mountPoint()), [](QWidget *, const QString &, const QString &) {});
    browser.show();
    settle(browser);
    share.freeze();
    GapMeter gaps;
    auto *list = browser.findChild<QListWidget *>();
    list->item(0)->setSelected(true);
    QTest::keyClick(list, Qt::Key_Return);
    QTest::qWait(frozenMs);
    const qint64 up = nowNs();
    for (QPushButton *button : browser.findChildren<QPushButton *>())
        if (button->text() == "&Up")
            button->click();
    settle(browser);
    std::printf("browser on a folder frozen %d ms: longest gap between ticks %.1f ms, Up listed the parent in %.1f ms while still frozen\n",
                frozenMs, gaps.longest / 1e6, (nowNs() - up) / 1e6);
    share.thaw();
    return 0;
}

// The child: a move into the frozen share, closed as soon as its worker waits.
int childCloses(const QString &target)
{
    const QString source = QDir::tempPath() + "/frozen_share_bench_close.bin";
    QFile file(source);
    if (file.open(QIODevice::WriteOnly))
        for (int mib = 0; mib < 256; ++mib)
            file.write(QByteArray(1 << 20, 'x'));
    file.close();
    Window w;
    w.window.endProcessOnClose();
    w.window.show();
    w.results().appendRow(QFile::encodeName(source), 1, SizeUnit::Bytes);
    w.results().setChecked(1, true);
    w.services.folderAnswers << QFile::encodeName(target);
    // Probes once the parent says the share is frozen: a thread waits on
    // any share for a moment at each of its calls.
    bool frozen = false;
    QSocketNotifier told(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&told, &QSocketNotifier::activated, [&] { frozen = true; told.setEnabled(false); });
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (frozen && FrozenShare::threadOfThisProcessWaits()) {
            std::printf("%lld\n", nowNs());
            std::fflush(stdout);
            w.window.close();
        }
    });
    probe.start();
    w.window.moveButton()->click();
    return 3;
}

// Frozen from the start (the worker waits to open the folder) or mid-copy
// (it waits with the copy open, which a close of that file would wait for too).
int benchClose(FrozenShare &share, bool midCopy)
{
    QDir().mkpath(share.served() + "/target");
    if (!midCopy)
        share.freeze();
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--child", share.mountPoint() + "/target"});
    for (bool copying = midCopy; copying;) {
        const QFileInfoList copies = QDir(share.served() + "/target").entryInfoList(QDir::Files | QDir::Hidden);
        copying = copies.isEmpty() || copies.first().size() < (16 << 20);
        if (!copying)
            share.freeze();
    }
    child.write("frozen\n");
    child.waitForReadyRead(60000);
    const qint64 closed = child.readLine().trimmed().toLongLong();
    qint64 threadGone = 0;
    const QString stat = QStringLiteral("/proc/%1/stat").arg(child.processId());
    QElapsedTimer since;
    since.start();
    while (!threadGone && since.elapsed() < 5000) {
        QFile f(stat);
        const QByteArray line = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("x) Z");
        if (line.mid(line.lastIndexOf(')') + 2, 1) == "Z")
            threadGone = nowNs();
    }
    // On a display, whether the window is gone while the share is still frozen.
    QByteArray shown = "not asked (no display)";
    if (QGuiApplication::platformName() == "xcb") {
        QProcess tree;
        tree.start("xwininfo", {"-root", "-tree"});
        tree.waitForFinished(10000);
        shown = tree.readAllStandardOutput().contains("\"Dunmarrow\"") ? "yes" : "no";
    }
    share.thaw();
    child.waitForFinished(60000);
    const auto after = [closed](qint64 at) { return at ? QByteArray::number((at - closed) / 1e6, 'f', 1) + " ms" : QByteArray("never within 5 s"); };
    std::printf("close during a move frozen %s: window's thread ended %s after the close; window still on the display while frozen: %s; the process was reaped once thawed (exit code %d)\n",
                midCopy ? "mid-copy" : "before it", after(threadGone).constData(), shown.constData(), child.exitCode());
    return 0;
}

void writeFile(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("x"); // the search asks for more than 0 bytes
}

int benchSearch(FrozenShare &share, int frozenMs)
{
    // A file at the top, listed first, then more folders than are read ahead.
    const QString tree = share.served() + "/tree";
    for (int i = 0; i < 400; ++i) {
        const QString folder = QStringLiteral("%1/d%2").arg(tree).arg(i, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        writeFile(folder + "/f");
    }
    writeFile(tree + "/first");
    WindowFixture w;
    w.window.pump().setIntervalMs(EventPump::defaultIntervalMs); // as the program runs
    w.window.show();
    std::unique_ptr<GapMeter> gaps;
    qint64 stopped = 0;
    qint64 done = 0;
    bool doneWhileFrozen = false;
    w.services.duringMessage = [&](const FakePlatformServices::Request &) {
        done = nowNs();
        doneWhileFrozen = share.frozen();
    };
    searchWithFreeze(w, share.mountPoint() + "/tree", true, [&] {
        share.freeze();
        gaps = std::make_unique<GapMeter>();
    }, [&] {
        QTimer::singleShot(frozenMs, [&] {
            stopped = nowNs();
            w.window.startButton()->click(); // Stop
        });
    });
    const qint64 longest = gaps ? gaps->longest : 0;
    share.thaw();
    std::printf("search frozen after its first row: longest gap between ticks %.1f ms over %d ms frozen, "
                "\"Done.\" %.1f ms after Stop, while still frozen: %s\n",
                longest / 1e6, frozenMs, (done - stopped) / 1e6, doneWhileFrozen ? "yes" : "no");
    return 0;
}

// The cost of the worker per row where nothing waits: N small files moved
// between two folders of one local file system, and trashed... moved back.
int benchLocal(int files)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("from"));
    QDir().mkpath(dir.filePath("to"));
    Window w;
    for (int i = 0; i < files; ++i) {
        const QString path = dir.filePath(QStringLiteral("from/%1").arg(i));
        QFile(path).open(QIODevice::WriteOnly);
        w.results().appendRow(QFile::encodeName(path), 0, SizeUnit::Bytes);
        w.results().setChecked(i + 1, true);
    }
    w.services.folderAnswers << QFile::encodeName(dir.filePath("to"));
    QElapsedTimer whole;
    whole.start();
    w.window.moveButton()->click();
    std::printf("move of %d empty files on one file system: %lld ms, %lld rows left\n", files, whole.elapsed(),
                qint64(w.results().count()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return childCloses(QString::fromLocal8Bit(argv[2]));
    const QByteArray mode = argc > 1 ? argv[1] : "";
    const int frozenMs = argc > 2 ? std::atoi(argv[2]) : 2000;
    if (mode == "local")
        return benchLocal(argc > 2 ? std::atoi(argv[2]) : 20000);
    FrozenShare share;
    if (!share.unavailable().isEmpty()) {
        std::fprintf(stderr, "frozen_share_bench: %s\n", qPrintable(share.unavailable()));
        return 1;
    }
    if (mode == "move")
        return benchMove(share, frozenMs);
    if (mode == "save")
        return benchSave(share, frozenMs);
    if (mode == "browser")
        return benchBrowser(share, frozenMs);
    if (mode == "close" || mode == "close-mid")
        return benchClose(share, mode == "close-mid");
    if (mode == "search")
        return benchSearch(share, frozenMs);
    std::fprintf(stderr, "usage: frozen_share_bench move|save|browser|close|close-mid|search [FROZEN_MS] | local [FILES]\n");
    return 2;
}
