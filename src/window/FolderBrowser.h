#pragma once

#include "base/UniqueFd.h"

#include <QByteArray>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QComboBox;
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
///
/// It also names a file to save into: then it lists files beside folders and
/// takes a file's path, existing or new, in a folder that exists. Qt's own
/// save dialog looks at folders on the window's thread, and freezes the
/// window when the last one saved into is on a share that stopped answering.
class FolderBrowser final : public QDialog
{
    Q_OBJECT
public:
    /// Tells the user, over the browser, why the typed path cannot be used;
    /// the browser stays open.
    using Refusal = std::function<void(QWidget *browser, const QString &shown, const QString &why)>;
    enum class Purpose { ChooseFolder, NameFile };

    /// Starts in `start`, or in the root folder when that cannot be opened.
    /// Naming a file, `filters` ("Text Files (*.txt)") pick the files listed.
    FolderBrowser(const QString &prompt, const QByteArray &start, Refusal refuse, QWidget *parent = nullptr,
                  Purpose purpose = Purpose::ChooseFolder, const QStringList &filters = {});

    /// The exact bytes of the chosen folder or file; empty until Choose or Save succeeded.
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
    void list(const QByteArray &previous);
    void enter(const QListWidgetItem *item);
    void goUp();
    QByteArray selectedPath() const;
    bool fileSelected() const;
    QString shownText() const;
    void showSelection();
    void choose(const QByteArray &path);
    void refuse(const QString &shown, const QString &why);
    void wait(std::function<void()> work, std::function<void()> then, const QString &what);

    QLineEdit *m_path;
    QListWidget *m_folders;
    QLabel *m_note;
    QComboBox *m_filter = nullptr; // which files are listed, naming a file
    Refusal m_refuse;
    Purpose m_purpose;
    QByteArrayList m_subfolders; // of the listed folder
    QByteArrayList m_files;      // likewise, naming a file
    UniqueFd m_descriptor; // the listed folder, which its sub-folders are opened from
    QByteArray m_folder;
    QByteArray m_chosen;
    WorkerCall *m_pending = nullptr; // the request whose answer is awaited
};
