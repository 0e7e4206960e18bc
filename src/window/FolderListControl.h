#pragma once

#include <QObject>

struct WindowContext;

/// The folder list's handlers: "Add Folder to Search" through the folder
/// browser, and removal of the selected row by the Delete key or a double-click.
class FolderListControl final : public QObject
{
    Q_OBJECT
public:
    /// Watches the folder list's keys and double-clicks.
    explicit FolderListControl(WindowContext &context, QObject *parent = nullptr);

    /// The click handler of "Add Folder to Search".
    void addFolderClicked();
    /// A key went down in the folder list: Delete removes the selected row.
    void folderListKeyDown(int keyCode);
    /// The folder list was double-clicked: removes the selected row.
    void folderListDoubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void removeSelectedRow();

    WindowContext &m_context;
};
