#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QCursor;
class QWidget;

/// Everything that talks to the desktop: dialogs, clipboard, trash, URL opener,
/// pointer cursor. The program uses QtPlatformServices; tests use a scripted
/// fake that records each request, so no test ever waits on a modal window.
class PlatformServices
{
public:
    /// Message box answers, as the handlers compare them.
    enum Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };
    /// Message box styles: 0 OK only, 4 Yes and No, 48 exclamation with OK.
    enum Style { OkOnly = 0, YesNo = 4, Exclamation = 48 };

    virtual ~PlatformServices() = default;

    virtual int messageBox(const QString &text, int style, const QString &title) = 0;
    /// One-line input box; an empty text when cancelled.
    virtual QString inputBox(const QString &prompt, const QString &title) = 0;
    /// A folder's full path as the exact bytes of its name, also when that is
    /// not UTF-8; empty when cancelled or when the chosen name cannot be told
    /// apart from another (the user has then been told so).
    virtual QByteArray browseForFolder(const QString &prompt) = 0;
    /// Save dialog: the chosen full path as exact bytes (a new last name as
    /// typed), or empty as for browseForFolder. filters are in Qt's form:
    /// "Text Files (*.txt)".
    virtual QByteArray saveFileName(const QString &title, const QStringList &filters) = 0;
    virtual void clearClipboard() = 0;
    virtual void setClipboardText(const QString &text) = 0;
    /// Moves one file to the desktop's trash, restorable; false with a reason on failure.
    /// Called on a worker thread (a share may keep it waiting): touches no widget.
    virtual bool moveToTrash(const QByteArray &path, QString *reason) = 0;
    /// Hands a web address, file or folder to the desktop's opener without
    /// waiting; when there is no opener or it fails, failed (if given) gets the
    /// reason, maybe later, from the event loop.
    virtual void openUrl(const QUrl &url, const std::function<void(const QString &reason)> &failed) = 0;
    /// Every dialog and message box from now on belongs to window: it opens
    /// over it, modal to it, and the desktop treats it as that window's dialog.
    virtual void setParentWindow(QWidget *window) = 0;
    /// Shows a pointer shape over a window.
    virtual void setPointer(QWidget *window, const QCursor &cursor) = 0;
};
