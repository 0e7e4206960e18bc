#pragma once

#include "base/UniqueFd.h"

#include <QByteArray>
#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class WorkerCall;

/// The folder browser. It lists folders by the bytes of their names, so a
/// folder whose name is not UTF-8 can be seen, chosen, or typed with U+FFFD
/// for its odd bytes; Qt's own widget dialog neither lists nor accepts it.
///
/// Opening and listing a folder, and looking up a typed path, happen on a
/// thread of their own (`WorkerCall`): a folder on a share whose server
/// stopped answering leaves the browser answering, showing that it waits, and
/// the user may go elsewhere or cancel meanwhile. A newer request replaces the
/// one that waits, whose answer is then dropped.
class FolderBrowser final : public QDialog
{
    Q_OBJECT
public:
    /// Tells the user, over the browser, why the typed path cannot be used;
    /// the browser stays open.
    using Refusal = std::function<void(QWidget *browser, const QString &shown, const QString &why)>;

    /// Starts in `start`, or in the root folder when that cannot be opened.
    FolderBrowser(const QString &prompt, const QByteArray &start, Refusal refuse, QWidget *parent = nullptr);

    /// The exact bytes of the chosen folder; empty until Choose succeeded.
    QByteArray chosen() const { return m_chosen; }
    /// The folder whose sub-folders are listed.
    QByteArray folder() const { return m_folder; }
    /// True while a folder is being opened and listed, or a typed path looked up.
    bool isWaiting() const { return m_pending != nullptr; }

    void accept() override;

signals:
    /// The request that waited has its answer, and the browser shows it.
    void settled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Opened;
    struct Looked;

    void moveTo(const QByteArray &path, bool inListed, const QByteArray &name, const QByteArray &previous = {},
                bool orRoot = false);
    void list(int error, const QByteArrayList &names, const QByteArray &previous);
    void enter(const QListWidgetItem *item);
    void goUp();
    QByteArray selectedPath() const;
    void showSelection();
    void choose(const QByteArray &path);
    void refuse(const QString &shown, const QString &why);
    void wait(std::function<void()> work, std::function<void()> then, const QString &what);

    QLineEdit *m_path;
    QListWidget *m_folders;
    QLabel *m_note;
    Refusal m_refuse;
    UniqueFd m_descriptor; // the listed folder, which its sub-folders are opened from
    QByteArray m_folder;
    QByteArray m_chosen;
    WorkerCall *m_pending = nullptr; // the request whose answer is awaited
};
