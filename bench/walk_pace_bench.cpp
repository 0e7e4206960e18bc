// How long the walk goes without yielding, and how soon it returns after a
// Stop. Runs the engine's SearchFolder on one folder with ports that note the
// time of every yield (between folders and inside one) and, when asked, set
// the stop flag at the first yield after a given time, as a Stop press handled
// there would.
//
// usage: walk_pace_bench FOLDER [--cold] [--stop-after MS] [--bound BYTES]
//   --cold  drops the kernel's caches first (root)

#include "base/Failure.h"
#include "engine/OpenedFolder.h"
#include "engine/SearchFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

class TimedPorts final : public CriterionSource, public ResultSink, public ProgressLine, public YieldAndStop
{
public:
    TimedPorts(SizeCriterion criterion, double stopAfterMs) : m_criterion(std::move(criterion)), m_stopAfterMs(stopAfterMs) {}

    const SizeCriterion &criterion() override { return m_criterion; }
    void appendResult(const QByteArray &, std::uint64_t, SizeUnit) override { ++rows; }
    void showProgress(const QString &) override {}
    bool yield() override { return noteYield(); }
    bool yieldInFolder() override { return noteYield(); }
    bool stopRequested() const override { return stopAt != Clock::time_point{}; }

    void begin() { m_start = m_last = Clock::now(); }
    Clock::time_point started() const { return m_start; }
    void end()
    {
        noteYield(); // the walk's return ends the last gap
        --yields;
    }

    long rows = 0;
    long yields = 0;
    double longestGapMs = 0;
    double longestGapAtMs = 0;
    Clock::time_point stopAt;

private:
    bool noteYield()
    {
        const Clock::time_point now = Clock::now();
        ++yields;
        const double gap = millisecondsBetween(m_last, now);
        if (gap > longestGapMs) {
            longestGapMs = gap;
            longestGapAtMs = millisecondsBetween(m_start, now);
        }
        m_last = now;
        // The Stop press: requested at m_stopAfterMs, handled at the first yield after it.
        if (m_stopAfterMs >= 0 && stopAt == Clock::time_point{} && millisecondsBetween(m_start, now) >= m_stopAfterMs)
            stopAt = m_start + std::chrono::microseconds(static_cast<long>(m_stopAfterMs * 1000));
        return false; // no other code runs here: what was read ahead stays good
    }

    SizeCriterion m_criterion;
    double m_stopAfterMs;
    Clock::time_point m_start;
    Clock::time_point m_last;
};

bool dropCaches()
{
    ::sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    return bool(drop.flush());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: walk_pace_bench FOLDER [--cold] [--stop-after MS] [--bound BYTES]\n");
        return 2;
    }
    const QByteArray folder = QFile::encodeName(arguments.takeFirst());
    bool cold = false;
    double stopAfterMs = -1;
    QString bound = QStringLiteral("1000000");
    while (!arguments.isEmpty()) {
        const QString option = arguments.takeFirst();
        if (option == QLatin1String("--cold"))
            cold = true;
        else if (option == QLatin1String("--stop-after") && !arguments.isEmpty())
            stopAfterMs = arguments.takeFirst().toDouble();
        else if (option == QLatin1String("--bound") && !arguments.isEmpty())
            bound = arguments.takeFirst();
    }
    if (cold && !dropCaches()) {
        std::fprintf(stderr, "walk_pace_bench: cannot drop the caches (root needed)\n");
        return 1;
    }
    TimedPorts ports({SizeMode::GreaterThan, QStringLiteral("Bytes"), bound, QString()}, stopAfterMs);
    long skipped = 0;
    ports.begin();
    try {
        const OpenedFolder opened = openFolder(folder);
        // The window opens the top folder on a worker thread and answers
        // events meanwhile: the time and the gaps are the walk's, from here.
        ports.begin();
        skipped = SearchFolder(opened, true, ports, ports, ports, ports).size();
    } catch (const Failure &failure) {
        std::fprintf(stderr, "walk_pace_bench: %s\n", failure.description().toUtf8().constData());
    }
    const Clock::time_point returned = Clock::now();
    ports.end();
    std::printf("%s%s: %ld rows, %ld folders skipped, %.3f s, %ld yields, longest gap %.1f ms (at %.0f ms)",
                folder.constData(), cold ? " (cold)" : "", ports.rows, skipped,
                millisecondsBetween(ports.started(), returned) / 1000, ports.yields, ports.longestGapMs,
                ports.longestGapAtMs);
    if (ports.stopAt != Clock::time_point{})
        std::printf(", stop requested at %.0f ms, returned %.1f ms later", stopAfterMs,
                    millisecondsBetween(ports.stopAt, returned));
    std::printf("\n");
    return 0;
}
