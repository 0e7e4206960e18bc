/*
 * Runs each button handler inside a FailureTrap, whose numbered steps carry the prompt, the
 * pointer changes and the row removal. Both filter buttons share filterRows(), which differs only
 * in handler name, prompt and filter function.
 */
#include "window/ResultListControl.h"

#include "base/FailureTrap.h"
#include "base/PlatformServices.h"
#include "results/ReportListModel.h"
#include "results/RowFilters.h"
#include "window/WindowContext.h"
#include "window/WindowPointer.h"

ResultListControl::ResultListControl(WindowContext &context, ReportListModel &results)
    : m_context(context), m_results(results)
{
}

void ResultListControl::clearClicked()
{
    FailureTrap trap(m_context.services, handlerLocation("PushButton6_Click"));
    trap.step(100, [&] { m_results.removeAll(); });
}

void ResultListControl::clearContainingClicked()
{
    filterRows("PushButton17_Click", QStringLiteral("Remove entries containing: "), &RemoveRowsContaining);
}

void ResultListControl::clearNotContainingClicked()
{
    filterRows("PushButton11_Click", QStringLiteral("Remove entries not containing: "), &RemoveRowsNotContaining);
}

void ResultListControl::filterRows(const char *handler, const QString &prompt, Filter filter)
{
    FailureTrap trap(m_context.services, handlerLocation(handler));
    QString answer;
    trap.step(100, [&] { answer = m_context.services.inputBox(prompt, applicationTitle); });
    // A cancelled input box also returns an empty string, so in both cases the handler ends before
    // the hourglass is shown.
    if (trap.leaveIf(102, [&] { return answer.isEmpty(); }))
        return;
    trap.step(104, [&] { m_context.pointer.set(WindowPointer::Hourglass); });
    trap.step(106, [&] { filter(m_results, answer); });
    trap.step(108, [&] { m_context.pointer.set(WindowPointer::Arrow); });
}
