#pragma once

#include "actions/CheckedRows.h"

class QTableView;
class ReportListModel;
struct WindowContext;

/// The buttons that act on the files of the checked result rows: send them to
/// the trash, or move them into a folder. Afterwards a checked row leaves the
/// list exactly when its file is no longer at its path.
class FileActionControl final
{
public:
    FileActionControl(WindowContext &context, ReportListModel &results, QTableView &resultView);

    /// "Send Checked To Recycle Bin".
    void trashClicked();
    /// "Move Checked To Folder".
    void moveClicked();

private:
    void redrawResults();
    RowWork rowWork();

    WindowContext &m_context;
    ReportListModel &m_results;
    QTableView &m_resultView;
};
