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

/// The folder browser. It lists folders by the bytes of their names, so a
/// folder whose name is not UTF-8 can be seen, chosen, or typed with U+FFFD
/// for its odd bytes; Qt's own widget dialog neither lists nor accepts it.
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

    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool moveTo(const QByteArray &path, int at, const QByteArray &name, const QByteArray &previous = {});
    void list(int listError, const QByteArray &previous);
    void enter(const QListWidgetItem *item);
    void goUp();
    QByteArray selectedPath() const;
    void showSelection();
    std::optional<QByteArray> pathInEdit(QString *why) const;

    QLineEdit *m_path;
    QListWidget *m_folders;
    QLabel *m_note;
    Refusal m_refuse;
    UniqueFd m_descriptor; // the listed folder, which its sub-folders are opened from
    QByteArray m_folder;
    QByteArray m_chosen;
};
