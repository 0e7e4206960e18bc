#pragma once

#include "base/PlatformServices.h"

#include <QByteArrayList>
#include <QList>
#include <QMutex>
#include <QQueue>
#include <QString>
#include <functional>

/// Scripted platform services for tests: answers come from queues, every
/// request is recorded in order. An unscripted dialog answers as if cancelled
/// (message boxes answer OK, or No for a Yes/No question).
class FakePlatformServices final : public PlatformServices
{
public:
    struct Request
    {
        QString kind;  ///< "message", "input", "folder", "save", "clipboard", "clear", "trash", "url", "pointer"
        QString text;  ///< message text, prompt, dialog title, clipboard text, path or URL
        QString title; ///< message or input box title; save filters joined by ";;"
        int style = 0; ///< message box style
    };

    QList<Request> requests;
    QQueue<int> messageAnswers;
    QQueue<QString> inputAnswers;
    QQueue<QByteArray> folderAnswers;
    QQueue<QByteArray> saveAnswers;
    QString clipboard;
    QByteArrayList trashed;
    /// Every URL handed to the desktop's opener, exactly as given.
    QList<QUrl> openedUrls;
    /// Decides whether a trash request succeeds; by default every one does.
    /// Called on the thread that trashes, which in the window is a worker.
    std::function<bool(const QByteArray &, QString *)> trashBehaviour;
    /// Why the opener fails for a URL; empty (and by default): it opens.
    std::function<QString(const QUrl &)> openFailure;
    /// The window that dialogs belong to.
    QWidget *parentWindow = nullptr;
    /// Runs inside a message box, as a handler would run during a modal dialog.
    std::function<void(const Request &)> duringMessage;

    int messageBox(const QString &text, int style, const QString &title) override;
    QString inputBox(const QString &prompt, const QString &title) override;
    QByteArray browseForFolder(const QString &prompt) override;
    QByteArray saveFileName(const QString &title, const QStringList &filters) override;
    void clearClipboard() override;
    void setClipboardText(const QString &text) override;
    bool moveToTrash(const QByteArray &path, QString *reason) override;
    void openUrl(const QUrl &url, const std::function<void(const QString &reason)> &failed) override;
    void setParentWindow(QWidget *window) override { parentWindow = window; }
    void setPointer(QWidget *window, const QCursor &cursor) override;

    /// The recorded requests of one kind, in order.
    QList<Request> of(const QString &kind) const;
    /// The texts of the message boxes shown, in order.
    QStringList messages() const;

private:
    /// Records a request; the trash records its own from a worker thread.
    void record(const Request &request);

    static inline QMutex s_lock; // shared, so that the fake stays assignable
};
