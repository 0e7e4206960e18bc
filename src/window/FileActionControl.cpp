#include "window/FileActionControl.h"

#include "actions/MoveAction.h"
#include "actions/TrashAction.h"
#include "base/FailureTrap.h"
#include "base/PlatformServices.h"
#include "results/ReportListModel.h"
#include "window/EventPump.h"
#include "window/WindowContext.h"
#include "window/WindowPointer.h"

#include <QFile>
#include <QTableView>

FileActionControl::FileActionControl(WindowContext &context, ReportListModel &results, QTableView &resultView)
    : m_context(context), m_results(results), m_resultView(resultView)
{
}

void FileActionControl::redrawResults()
{
    m_results.flush();
    m_resultView.viewport()->update();
}

// Each file's work runs on a thread of its own while the window answers, so a
// share whose server stopped answering holds up the action, never the window.
RowWork FileActionControl::rowWork()
{
    return [this](const std::function<void()> &work) { m_context.pump.waitFor(work); };
}

void FileActionControl::trashClicked()
{
    // This handler's reports have always named one date only.
    FailureTrap trap(m_context.services, QStringLiteral("in Pellucine11/7/2013.Form1.PushButton10_Click "));
    m_context.pump.noteFileWork();
    // Collecting the checked rows (with a yield per row), the one question, the
    // trash calls and the removal of the rows whose file went are one action:
    // it asks before anything moves and never deletes for good.
    trap.step(122, [&] {
        sendCheckedToTrash(m_results, m_context.services, [&] { m_context.pump.yield(); }, rowWork());
    });
    trap.step(128, [&] { redrawResults(); });
}

void FileActionControl::moveClicked()
{
    FailureTrap trap(m_context.services, handlerLocation("PushButton8_Click"));
    m_context.pump.noteFileWork();
    QByteArray folder;
    QString currentPath;
    trap.setFileLine([&] { return currentPath; });
    trap.step(106, [&] { folder = m_context.services.browseForFolder(QStringLiteral("Please select folder:")); });
    if (trap.leaveIf(108, [&] { return folder.isEmpty(); }))
        return;
    QByteArray target;
    trap.step(110, [&] { target = folder; }); // joining adds the "/" where needed
    trap.step(114, [&] { m_context.pointer.set(WindowPointer::Hourglass); });
    const auto onFailure = [&](const PathFailure &failure) {
        currentPath = QFile::decodeName(failure.path);
        trap.fail(126, failure.reason);
    };
    trap.step(118, [&] {
        moveCheckedToFolder(m_results, target, [&] { m_context.pump.yield(); }, onFailure, rowWork());
    });
    trap.step(142, [&] { redrawResults(); });
    trap.step(144, [&] { m_context.pointer.set(WindowPointer::DefaultArrow); });
}
