#pragma once

class QWidget;
class ReportListModel;
struct WindowContext;

/// The buttons that take the result list elsewhere: a text file of every path,
/// or the checked rows on the clipboard as aligned text.
class ResultExportControl final
{
public:
    /// A save holds off a close of window until it ends.
    ResultExportControl(WindowContext &context, ReportListModel &results, QWidget &window);

    /// "Save Results As Text File".
    void saveClicked();
    /// "Copy Results To Clipboard".
    void copyClicked();

private:
    WindowContext &m_context;
    ReportListModel &m_results;
    QWidget &m_window;
};
