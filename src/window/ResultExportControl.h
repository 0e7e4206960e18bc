#pragma once

struct WindowContext;

/// The buttons that take the result list elsewhere: a text file of every path,
/// or the checked rows on the clipboard as aligned text.
class ResultExportControl final
{
public:
    explicit ResultExportControl(WindowContext &context);

    /// "Save Results As Text File".
    void saveClicked();
    /// "Copy Results To Clipboard".
    void copyClicked();

private:
    WindowContext &m_context;
};
