#pragma once

struct WindowContext;

/// The buttons that prune the result list: clear it, or remove every row whose
/// path does or does not contain a text. The filters do not yield: they show
/// the hourglass instead.
class ResultListControl final
{
public:
    explicit ResultListControl(WindowContext &context);

    /// "Clear Results".
    void PushButton6_Click();
    /// "Clear Results Containing X".
    void PushButton17_Click();
    /// "Clear Results Not Containing X".
    void PushButton11_Click();

private:
    using Filter = void (*)(class ReportListModel &, const class QString &);
    void filterRows(const char *handler, const class QString &prompt, Filter filter);

    WindowContext &m_context;
};
