#include "window/RunControl.h"

#include "base/Failure.h"
#include "base/FailureTrap.h"
#include "base/PlatformServices.h"
#include "engine/OpenedFolder.h"
#include "engine/SearchFolder.h"
#include "results/ReportListModel.h"
#include "window/EventPump.h"
#include "window/ProgressHeader.h"
#include "window/SkippedFoldersNotice.h"
#include "window/WindowContext.h"
#include "window/WindowPointer.h"

#include <QPushButton>
#include <exception>
#include <memory>
#include <optional>

namespace {

const QString stopCaption = QStringLiteral("Stop");

/// Matching files go straight into the result list; the views hear of them
/// at the next pump, as one insertion.
class ResultListSink final : public ResultSink
{
public:
    explicit ResultListSink(ReportListModel &list) : m_list(list) {}
    void appendResult(const QByteArray &path, std::uint64_t size, SizeUnit unit) override
    {
        m_list.appendRow(path, size, unit);
    }

private:
    ReportListModel &m_list;
};

/// An entry's open as its worker sees it. The window stops waiting at a Stop,
/// and a frozen share may let the open return long after: the worker, then its
/// last owner, closes the folder it got.
struct EntryOpening
{
    QByteArray path;
    std::optional<OpenedFolder> folder;
    std::exception_ptr failure;

    void run()
    {
        try {
            folder.emplace(openFolder(path));
        } catch (...) {
            failure = std::current_exception();
        }
    }
};

} // namespace

RunControl::RunControl(WindowContext &context, QPushButton &startButton, ReportListModel &folders,
                       ReportListModel &results, CriterionSource &criteria, ProgressHeader &progress)
    : m_context(context), m_startButton(startButton), m_folders(folders), m_results(results), m_criteria(criteria),
      m_progress(progress)
{
}

bool RunControl::yield()
{
    // Only a handler that changed files can have made what the walk read
    // ahead stale: on a disk that seeks, dropping it at every pump would make
    // the walk read in its own order again.
    const std::uint64_t before = m_context.pump.fileWork();
    m_context.pump.yield();
    return m_context.pump.fileWork() != before;
}

std::optional<OpenedFolder> RunControl::openEntry(const QByteArray &path)
{
    auto opening = std::make_shared<EntryOpening>();
    opening->path = path;
    if (!m_context.pump.waitFor([opening] { opening->run(); }, [this] { return m_stopFlag; }) || m_stopFlag)
        return std::nullopt;
    if (opening->failure)
        std::rethrow_exception(opening->failure);
    return std::move(opening->folder);
}

void RunControl::searchEntry(const OpenedFolder &folder, bool includeSubfolders, QList<SkippedEntry> &skipped)
{
    ResultListSink sink(m_results);
    try {
        skipped += SearchFolder(folder, includeSubfolders, m_criteria, sink, m_progress, *this);
    } catch (const SearchFailure &failure) {
        // The folders passed over before the failure are news to the user too.
        skipped += failure.skipped();
        throw;
    }
}

void RunControl::startClicked()
{
    using Pass = FailureTrap::Pass;
    FailureTrap trap(m_context.services, handlerLocation("PushButton1_Click"));

    trap.step(100, [] {}); // the walker opens folders itself: no service to start
    if (trap.test(102, [&] { return m_startButton.text() == stopCaption; })) {
        trap.step(146, [&] { m_startButton.setText(m_savedStartCaption); });
        trap.step(148, [&] { m_stopFlag = true; });
        return;
    }
    trap.step(104, [&] { m_savedStartCaption = m_startButton.text(); });
    trap.step(106, [&] { m_startButton.setText(stopCaption); });
    trap.step(108, [&] { m_stopFlag = false; });
    trap.step(110, [&] { m_context.pointer.set(WindowPointer::Hourglass); });
    bool includeSubfolders = false;
    trap.step(112, [&] { includeSubfolders = true; });
    if (trap.test(114, [&] { return m_folders.count() >= 1; })) {
        int i = 0;
        QList<SkippedEntry> skipped; // told once, at the end: a box would hold the walk up
        trap.countedLoop(116, 128, i, 1, [&] { return static_cast<int>(m_folders.count()); }, [&] {
            trap.step(118, [&] { m_context.pump.yield(); });
            if (trap.test(120, [&] { return m_stopFlag; }))
                return Pass::Exit;
            QByteArray path;
            if (!trap.step(122, [&] { path = m_folders.textBytes(i); }))
                return Pass::Continue; // an entry that cannot be taken is skipped
            std::optional<OpenedFolder> folder;
            if (!trap.step(124, [&] { folder = openEntry(path); }))
                return Pass::Continue; // so is a folder that cannot be opened
            if (!folder)
                return Pass::Exit; // Stop came while the open waited
            trap.step(126, [&] { searchEntry(*folder, includeSubfolders, skipped); });
            return Pass::Continue;
        });
        m_context.pump.publish();
        trap.step(130, [&] { m_progress.setHeader(QStringLiteral("Folder(s)")); });
        if (!skipped.isEmpty())
            trap.step(130, [&] { m_context.services.messageBox(skippedFoldersNotice(skipped), PlatformServices::Exclamation, applicationTitle); });
        trap.step(132, [&] { m_context.services.messageBox(QStringLiteral("Done."), PlatformServices::OkOnly, applicationTitle); });
        trap.step(134, [&] { m_startButton.setText(m_savedStartCaption); });
        trap.step(136, [&] { m_stopFlag = true; });
    } else {
        trap.step(138, [&] { m_context.services.messageBox(QStringLiteral("No folders added."), PlatformServices::OkOnly, applicationTitle); });
        trap.step(140, [&] { m_startButton.setText(m_savedStartCaption); });
        trap.step(142, [&] { m_stopFlag = true; });
    }
    trap.step(144, [&] { m_context.pointer.set(WindowPointer::DefaultArrow); });
}
