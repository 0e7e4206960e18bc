#include "window/ResultExportControl.h"

#include "base/FailureTrap.h"
#include "base/PlatformServices.h"
#include "results/CopyListText.h"
#include "results/ReportListModel.h"
#include "results/ResultFileWriter.h"
#include "window/CloseEndsProgram.h"
#include "window/EventPump.h"
#include "window/FileExists.h"
#include "window/WindowContext.h"
#include "window/WindowPointer.h"

#include <QFile>
#include <optional>

namespace {

/// What the save dialog is given before every showing.
struct SaveDialogSettings
{
    QByteArray fileName;
    QString title;
    QStringList filters;
};

} // namespace

ResultExportControl::ResultExportControl(WindowContext &context, ReportListModel &results, QWidget &window)
    : m_context(context), m_results(results), m_window(window)
{
}

void ResultExportControl::saveClicked()
{
    FailureTrap trap(m_context.services, handlerLocation("PushButton2_Click"));
    m_context.pump.noteFileWork();
    PlatformServices &services = m_context.services;
    SaveDialogSettings dialog;
    QByteArray path;
    int answer = 0;
    trap.step(106, [&] { dialog.fileName.clear(); });
    trap.step(108, [] {}); // Qt's own overwrite prompt stays off: the question below is ours
    trap.step(110, [&] { dialog.title = QStringLiteral("Save"); });
    trap.step(112, [&] { dialog.filters = {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")}; });
    trap.step(114, [&] { dialog.fileName = services.saveFileName(dialog.title, dialog.filters); });
    trap.step(116, [&] { path = dialog.fileName; });
    if (trap.leaveIf(118, [&] { return path.isEmpty(); }))
        return;
    // Every call into the file system runs on a thread of its own while the
    // window answers: the file may be on a share that stopped answering.
    const ResultFileWriter::FileWork fileWork = [this](const std::function<void()> &work) { m_context.pump.waitFor(work); };
    if (trap.test(120, [&] {
            bool exists = false;
            fileWork([&] { exists = FileExists(path); });
            return exists;
        })) {
        trap.step(122, [&] {
            answer = services.messageBox(QStringLiteral("Are you sure you wish to overwrite ") + QFile::decodeName(path) + QStringLiteral(" ?"),
                                         PlatformServices::YesNo, applicationTitle);
        });
    } else {
        trap.step(124, [&] { answer = PlatformServices::Yes; });
    }
    if (trap.leaveIf(126, [&] { return answer != PlatformServices::Yes; }))
        return;
    trap.step(128, [&] { m_context.pointer.set(WindowPointer::Hourglass); });
    // An ordinary file is written beside its name and put in place only when
    // every row is written, so a failure never leaves a half-written or emptied
    // file; a file that cannot be opened gets one report, not one per row.
    // A close ends the program as a kill would: the earlier file stays whole.
    // Only a file rewritten in place would be left half new, half old, so
    // there a close waits for the save's end.
    std::optional<CloseEndsProgram::Wait> closeWaits;
    std::optional<ResultFileWriter> writer;
    trap.step(130, [&] { writer.emplace(m_results, path, fileWork); });
    const bool opened = writer && trap.step(132, [&] { writer->open(); });
    if (opened && writer->rewritesInPlace())
        closeWaits.emplace(m_window);
    bool written = false;
    if (opened)
        trap.step(138, [&] { written = writer->writeAll([&] { m_context.pump.yield(); }); });
    trap.step(142, [&] { writer.reset(); });
    if (written)
        trap.step(144, [&] { services.messageBox(QStringLiteral("Done."), PlatformServices::OkOnly, applicationTitle); });
    trap.step(146, [&] { m_context.pointer.set(WindowPointer::DefaultArrow); });
}

void ResultExportControl::copyClicked()
{
    FailureTrap trap(m_context.services, handlerLocation("PushButton4_Click"));
    PlatformServices &services = m_context.services;
    const bool copied = trap.step(106, [&] {
        const std::optional<QString> text = CopyListText(m_results, [&] { m_context.pump.yield(); });
        if (!text)
            return; // an empty list leaves the clipboard as it was
        services.clearClipboard();
        services.setClipboardText(*text);
    });
    // After a failure nothing new is on the clipboard, so saying so would mislead.
    if (copied)
        trap.step(108, [&] {
            services.messageBox(QStringLiteral("Results have been copied to the clipboard.\r\rClick a text area where you normally type and press Ctrl+V to paste the clipboard."),
                                PlatformServices::OkOnly, applicationTitle);
        });
}
