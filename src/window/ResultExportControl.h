#pragma once

struct WindowContext;

/// The buttons that take the result list elsewhere: a text file of every path,
/// or the checked rows on the clipboard as aligned text.
class ResultExportControl final
{
public:
    explicit ResultExportControl(WindowContext &context);

    /// "Save Results As Text File".
    void PushButton2_Click();
    /// "Copy Results To Clipboard".
    void PushButton4_Click();

private:
    WindowContext &m_context;
};
