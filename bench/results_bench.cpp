// Measures the result list at a million rows: memory per row, append and
// flush, filters, saving as text and building the clipboard text.
#include "results/CopyListText.h"
#include "results/ReportListModel.h"
#include "results/ResultFileWriter.h"
#include "results/RowFilters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// A field of /proc/self/status in kB, e.g. "VmRSS:" or "VmHWM:".
qint64 statusKb(const char *field)
{
    // Reads Linux's /proc status of this process, so the memory figures exist only there; -1 when
    // the file cannot be opened.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A matching line looks like "VmRSS:   123456 kB": after the field name it is trimmed and
    // split on spaces, and the first word, 123456, is the value.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    // -1 also when no line starts with the field.
    return -1;
}

// About 70 bytes, like a path three or four folders deep.
QByteArray pathOf(int i)
{
    char buffer[128];
    // For i = 1234 the folder is archive-237 (1234 % 997), the middle folder is album (1234 % 10
    // is 4), and the name is holiday-photo-0001234.jpeg; every tenth row goes under cache instead.
    const int n = std::snprintf(buffer, sizeof buffer, "/home/someone/Pictures/projects/archive-%03d/%s/holiday-photo-%07d.jpeg",
                                i % 997, i % 10 == 0 ? "cache" : "album", i);
    return QByteArray(buffer, n);
}

void report(const char *what, const QElapsedTimer &timer)
{
    // Nanoseconds divided by 1e6 give milliseconds with one decimal; the label is padded to 34
    // columns so the figures line up.
    std::printf("%-34s %8.1f ms\n", what, double(timer.nsecsElapsed()) / 1e6);
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The row count comes from the first argument and defaults to a million.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;

    ReportListModel list({"Results", "Size"}, true);
    // RSS is sampled before and after the fill: a growth of 70,000 kB over a million rows prints
    // as about 71.7 bytes per row.
    const qint64 before = statusKb("VmRSS:");
    qint64 pathBytes = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rows; ++i) {
        const QByteArray path = pathOf(i);
        pathBytes += path.size();
        list.appendRow(path, std::uint64_t(i) * 4099, SizeUnit::KB);
    }
    // The flush is inside the timing, so appended rows that are still held count toward the fill's
    // cost.
    list.flush();
    report("append + flush", timer);
    const qint64 after = statusKb("VmRSS:");
    std::printf("rows %d, mean path %.1f bytes\n", rows, double(pathBytes) / rows);
    std::printf("RSS growth %.1f bytes/row (peak RSS %lld kB)\n", (after - before) * 1024.0 / rows,
                statusKb("VmHWM:"));

    timer.restart();
    // One range from position 1 to count ticks every row.
    list.setChecked({{1, list.count()}}, true);
    report("check all, one range", timer);
    timer.restart();
    std::vector<ReportListModel::PositionRange> everyOther;
    // Single-position ranges at 1, 3, 5 and so on, half a million of them for a million rows, time
    // many small ranges against the single one above.
    for (qsizetype i = 1; i <= list.count(); i += 2)
        everyOther.push_back({i, i});
    list.setChecked(std::move(everyOther), false);
    report("uncheck every other row", timer);
    // Every row is ticked again so that the save and the copy below handle every row.
    list.setChecked({{1, list.count()}}, true);

    timer.restart();
    // The needle is in upper case while every path holds "/home/" in lower case; the report labels
    // this run as removing nothing.
    RemoveRowsNotContaining(list, "/HOME/");
    report("filter, nothing removed", timer);

    timer.restart();
    const QString path = dir.filePath("results.txt");
    ResultFileWriter writer(list, path);
    writer.open();
    qint64 yields = 0;
    // The callback counts how often the writer yields; the same counter keeps running through the
    // copy below.
    writer.writeAll([&] { ++yields; });
    report("save as text", timer);
    std::printf("  %lld yields, %lld bytes\n", yields, QFile(path).size());

    timer.restart();
    const std::optional<QString> text = CopyListText(list, [&] { ++yields; });
    report("copy text, every row checked", timer);
    std::printf("  %lld code units\n", text ? qint64(text->size()) : 0);

    timer.restart();
    // Only the paths with i % 10 == 0 hold the cache folder, which is the tenth the label speaks
    // of.
    RemoveRowsContaining(list, "/Cache/");
    report("filter, a tenth removed", timer);

    timer.restart();
    // The middle is taken again after each removal, because the list shrinks by one row each time.
    for (int i = 0; i < 1000; ++i)
        list.removeAt(list.count() / 2);
    report("1000 single removals mid-list", timer);
    std::printf("rows left %lld\n", qint64(list.count()));
    return 0;
}
