#pragma once

#include "base/PlatformServices.h"

#include <QPointer>
#include <QWidget>

/// The desktop services of the running program: Qt's dialogs, the clipboard,
/// the GIO trash and the desktop's URL opener.
class QtPlatformServices final : public PlatformServices
{
public:
    /// Dialogs are modal to parent when one is given.
    explicit QtPlatformServices(QWidget *parent = nullptr);

    /// Changes the window that dialogs are modal to.
    void setParentWindow(QWidget *parent) { m_parent = parent; }

    /// Message texts break lines at CR LF and at a lone CR; Qt breaks at LF only.
    static QString displayText(const QString &text);

    int messageBox(const QString &text, int style, const QString &title) override;
    QString inputBox(const QString &prompt, const QString &title) override;
    QString browseForFolder(const QString &prompt) override;
    QString saveFileName(const QString &title, const QStringList &filters) override;
    void clearClipboard() override;
    void setClipboardText(const QString &text) override;
    bool moveToTrash(const QByteArray &path, QString *reason) override;
    void openUrl(const QUrl &url, const std::function<void(const QString &reason)> &failed) override;
    /// What the opener's exit status says went wrong.
    static QString openerFailure(int exitCode);
    void setPointer(QWidget *window, const QCursor &cursor) override;

private:
    QPointer<QWidget> m_parent;
};
