// dunmarrow-search: the search engine without the window. It runs the same
// SearchFolder as the window, with a criterion fixed by the command line, and
// prints every result row as the path's exact bytes, a TAB and the size text,
// or with --null the path alone ended by a NUL, as find -print0 gives it.

#include "base/Failure.h"
#include "base/ProcessSetup.h"
#include "base/Version.h"
#include "cli/SearchCommandLine.h"
#include "engine/ReadQueue.h"
#include "engine/SearchFolder.h"
#include "engine/SizeText.h"

#include <QLocale>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdio_ext.h>

namespace {

class FixedCriterion final : public CriterionSource
{
public:
    explicit FixedCriterion(SizeCriterion criterion) : m_criterion(std::move(criterion)) {}
    const SizeCriterion &criterion() override { return m_criterion; }

private:
    SizeCriterion m_criterion;
};

class PrintedRows final : public ResultSink
{
public:
    /// With pathsOnly each record is the path and a NUL, what xargs -0 reads.
    explicit PrintedRows(bool pathsOnly) : m_pathsOnly(pathsOnly) {}
    void appendResult(const QByteArray &path, std::uint64_t size, SizeUnit unit) override
    {
        std::fwrite(path.constData(), 1, static_cast<std::size_t>(path.size()), stdout);
        if (m_pathsOnly) {
            std::fputc('\0', stdout);
        } else {
            const QByteArray text = sizeText(size, unit, m_locale).toUtf8();
            std::fputc('\t', stdout);
            std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
            std::fputc('\n', stdout);
        }
        if (m_error == 0 && std::ferror(stdout))
            m_error = errno; // the first failure's reason: a full disk, a file-size limit
    }

    /// The reason the output first failed; 0 while it has not.
    int error() const { return m_error; }

private:
    bool m_pathsOnly;
    int m_error = 0;
    QLocale m_locale;
};

class NoProgress final : public ProgressLine
{
public:
    void showProgress(const QString &) override {}
};

class NeverStop final : public YieldAndStop
{
public:
    bool yield() override { return false; }
    bool stopRequested() const override { return false; }
};

void report(const QByteArray &message)
{
    std::fflush(stdout);
    std::fwrite("dunmarrow-search: ", 1, 18, stderr);
    std::fwrite(message.constData(), 1, static_cast<std::size_t>(message.size()), stderr);
    std::fputc('\n', stderr);
}

/// Reports each skipped folder; true when there was none.
bool reportSkipped(const QList<SkippedEntry> &skipped)
{
    for (const SkippedEntry &entry : skipped)
        report("skipped \"" + entry.path + "\": " + entry.reason.toUtf8());
    return skipped.isEmpty();
}

/// Searches one folder; false when it could not be searched completely.
bool searchOne(const QByteArray &folder, bool sameFileSystem, CriterionSource &criteria, ResultSink &rows)
{
    NoProgress progress;
    NeverStop neverStop;
    try {
        const OpenedFolder opened = openFolder(folder);
        return reportSkipped(SearchFolder(opened, true, criteria, rows, progress, neverStop, sameFileSystem));
    } catch (const SearchFailure &failure) {
        reportSkipped(failure.skipped());
        report(failure.description().toUtf8());
        return false;
    } catch (const Failure &failure) {
        report(failure.description().toUtf8());
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    prepareProcess(ReadQueue::descriptorsWanted);
    QString error;
    const std::optional<SearchCommand> command = parseSearchCommand(argc, argv, error);
    if (!command) {
        // One line for the problem, as GNU tools give it, not the whole usage.
        report(error.toUtf8());
        std::fputs("Try 'dunmarrow-search --help'.\n", stderr);
        return 2;
    }
    if (command->request == SearchCommand::Request::Help) {
        std::printf("%s\n", searchUsage().toUtf8().constData());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (command->request == SearchCommand::Request::Version) {
        std::printf("dunmarrow-search %s\n", dunmarrowVersion);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!command->warning.isEmpty())
        report(command->warning.toUtf8());
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    // Only the walk's thread writes the rows: once workers run, stdio would
    // otherwise lock the stream at each of a row's five calls (a warm walk
    // of a million files took 1.6 % longer so).
    __fsetlocking(stdout, FSETLOCKING_BYCALLER);
    FixedCriterion criteria(command->criterion);
    PrintedRows rows(command->nulTerminated);
    bool complete = true;
    for (const QByteArray &folder : command->folders)
        complete = searchOne(folder, command->oneFileSystem, criteria, rows) && complete;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = rows.error() != 0 ? rows.error() : errno;
        report(QByteArray("cannot write the results: ") + std::strerror(error));
        return 1;
    }
    return complete ? 0 : 1;
}
