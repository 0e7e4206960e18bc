#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class QDropEvent;
class QTableView;
class ReportListModel;
struct WindowContext;

/// The folder list's handlers: "Add Folder to Search" through the folder
/// browser, folders dropped from a file manager, and removal of the selected
/// row by the Delete key or a double-click.
class FolderListControl final : public QObject
{
    Q_OBJECT
public:
    /// Watches the folder list's keys, double-clicks and drops.
    FolderListControl(WindowContext &context, ReportListModel &folders, QTableView &view,
                      QObject *parent = nullptr);

    /// The click handler of "Add Folder to Search".
    void addFolderClicked();
    /// A key went down in the folder list: Delete removes the selected row.
    void folderListKeyDown(int keyCode);
    /// The folder list was double-clicked: removes the selected row.
    void folderListDoubleClicked();
    /// Appends folders as the browser's choice is appended (no trailing "/").
    void addFolders(const QList<QByteArray> &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void removeSelectedRow();
    bool takeDrop(QEvent *event);
    /// The folders among `paths`, where their file systems answer at once;
    /// else nothing, and `late` (if any) is given them once they answer.
    std::optional<QList<QByteArray>> foldersAmong(const QList<QByteArray> &paths,
                                                  std::function<void(const QList<QByteArray> &)> late);

    WindowContext &m_context;
    ReportListModel &m_folders;
    QTableView &m_view;
    std::optional<QList<QByteArray>> m_dragFolders; ///< as the drag's entry found them; none while not known
};
