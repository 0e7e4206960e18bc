#pragma once

#include "engine/SearchFolder.h"
#include "engine/OpenedFolder.h"
#include "engine/SearchPorts.h"

#include <QString>
#include <optional>

struct WindowContext;
class ProgressHeader;
class QPushButton;
class ReportListModel;

/// The Start/Stop button: a press while the caption reads "Stop" asks the
/// running search to stop; any other press searches every folder-list entry
/// in order and says "Done." at the end. Runs may nest: a press handled in a
/// yield of a run is a second call of the handler.
class RunControl final : public YieldAndStop
{
public:
    /// Searches the entries of folders into results, as criteria says.
    RunControl(WindowContext &context, QPushButton &startButton, ReportListModel &folders, ReportListModel &results,
               CriterionSource &criteria, ProgressHeader &progress);

    /// The click handler of the Start/Stop button.
    void startClicked();

    /// The stop flag: cleared when a run starts, set by Stop and at every end.
    bool stopFlag() const { return m_stopFlag; }

    // YieldAndStop, as the engine sees the window
    bool yield() override;
    bool stopRequested() const override { return m_stopFlag; }

private:
    /// Opens an entry on a worker thread while the window answers, so a share
    /// that stopped answering holds up the search, never the window; nothing
    /// when Stop came meanwhile. Throws the open's Failure.
    std::optional<OpenedFolder> openEntry(const QByteArray &path);
    /// Searches one entry, adding the folders it could not read to skipped.
    void searchEntry(const OpenedFolder &folder, bool includeSubfolders, QList<SkippedEntry> &skipped);

    WindowContext &m_context;
    QPushButton &m_startButton;
    ReportListModel &m_folders;
    ReportListModel &m_results;
    CriterionSource &m_criteria;
    ProgressHeader &m_progress;
    bool m_stopFlag = false;
    QString m_savedStartCaption;
};
