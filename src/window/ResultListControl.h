#pragma once

class ReportListModel;
class QString;
struct WindowContext;

/// The buttons that prune the result list: clear it, or remove every row whose
/// path does or does not contain a text. The filters do not yield: they show
/// the hourglass instead.
class ResultListControl final
{
public:
    ResultListControl(WindowContext &context, ReportListModel &results);

    /// "Clear Results".
    void clearClicked();
    /// "Clear Results Containing X".
    void clearContainingClicked();
    /// "Clear Results Not Containing X".
    void clearNotContainingClicked();

private:
    using Filter = void (*)(ReportListModel &, const QString &);
    void filterRows(const char *handler, const QString &prompt, Filter filter);

    WindowContext &m_context;
    ReportListModel &m_results;
};
