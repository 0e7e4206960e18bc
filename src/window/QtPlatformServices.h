#pragma once

#include "base/PlatformServices.h"
#include "window/FolderBrowser.h"

#include <QPointer>
#include <QWidget>

/// The desktop services of the running program: Qt's message and input
/// boxes, the program's own browser for folders and files to save into, the
/// clipboard, the freedesktop.org trash and the desktop's URL opener.
class QtPlatformServices final : public PlatformServices
{
public:
    /// Dialogs are modal to parent when one is given.
    explicit QtPlatformServices(QWidget *parent = nullptr);


    /// Message texts break lines at CR LF and at a lone CR; Qt breaks at LF only.
    static QString displayText(const QString &text);

    int messageBox(const QString &text, int style, const QString &title) override;
    QString inputBox(const QString &prompt, const QString &title) override;
    QByteArray browseForFolder(const QString &prompt) override;
    QByteArray saveFileName(const QString &title, const QStringList &filters) override;
    void clearClipboard() override;
    void setClipboardText(const QString &text) override;
    bool moveToTrash(const QByteArray &path, QString *reason) override;
    void openUrl(const QUrl &url, const std::function<void(const QString &reason)> &failed) override;
    /// What the opener's exit status says went wrong.
    static QString openerFailure(int exitCode);
    void setParentWindow(QWidget *window) override { m_parent = window; }
    void setPointer(QWidget *window, const QCursor &cursor) override;

private:
    QByteArray browse(const QString &prompt, const QByteArray &start, FolderBrowser::Purpose purpose,
                      const QStringList &filters);

    QPointer<QWidget> m_parent;
    QByteArray m_saveFolder; ///< where the last file was saved, where the next save starts
};
