/*
 * Implements each platform call by first appending a Request to the recorded log under a static
 * mutex, then answering from the matching queue or hook. The query helpers later filter that log.
 * An empty queue gives an empty string or byte array, and a message box falls back to its default
 * answer. Request fields are reused per kind: for example, a save puts its filters where a message
 * keeps its title.
 */
#include "FakePlatformServices.h"

#include <QCursor>

int FakePlatformServices::messageBox(const QString &text, int style, const QString &title)
{
    const Request request{QStringLiteral("message"), text, title, style};
    record(request);
    // The hook runs before any answer is taken, so it can enqueue an answer that this same call
    // then returns.
    if (duringMessage)
        duringMessage(request);
    if (!messageAnswers.isEmpty())
        return messageAnswers.dequeue();
    // An unscripted message box answers No for a YesNo style and Ok for any other style.
    return style == YesNo ? No : Ok;
}

QString FakePlatformServices::inputBox(const QString &prompt, const QString &title)
{
    record({QStringLiteral("input"), prompt, title, 0});
    return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

QByteArray FakePlatformServices::browseForFolder(const QString &prompt)
{
    record({QStringLiteral("folder"), prompt, QString(), 0});
    return folderAnswers.isEmpty() ? QByteArray() : folderAnswers.dequeue();
}

QByteArray FakePlatformServices::saveFileName(const QString &title, const QStringList &filters)
{
    // Filters are packed into the title field. For example, {"Text (*.txt)", "All (*)"} becomes
    // "Text (*.txt);;All (*)".
    record({QStringLiteral("save"), title, filters.join(QStringLiteral(";;")), 0});
    return saveAnswers.isEmpty() ? QByteArray() : saveAnswers.dequeue();
}

void FakePlatformServices::clearClipboard()
{
    record({QStringLiteral("clear"), QString(), QString(), 0});
    clipboard.clear();
}

void FakePlatformServices::setClipboardText(const QString &text)
{
    record({QStringLiteral("clipboard"), text, QString(), 0});
    clipboard = text;
}

void FakePlatformServices::record(const Request &request)
{
    // The mutex is static, so it is shared by every instance, and it guards the log against
    // moveToTrash running on a worker thread.
    const QMutexLocker lock(&s_lock);
    requests.append(request);
}

bool FakePlatformServices::moveToTrash(const QByteArray &path, QString *reason)
{
    record({QStringLiteral("trash"), QString::fromLocal8Bit(path), QString(), 0});
    // record() has already released the lock, so trashBehaviour runs unlocked. The lock is taken
    // again only to append the path.
    const bool ok = trashBehaviour ? trashBehaviour(path, reason) : true;
    const QMutexLocker lock(&s_lock);
    // Only successful trashes are listed. A refused path appears only in the log.
    if (ok)
        trashed.append(path);
    return ok;
}

void FakePlatformServices::openUrl(const QUrl &url, const std::function<void(const QString &reason)> &failed)
{
    record({QStringLiteral("url"), url.toString(), QString(), 0});
    openedUrls.append(url);
    // The URL is logged and kept even when it fails. failed runs only for a non-empty reason and a
    // set callback.
    if (const QString reason = openFailure ? openFailure(url) : QString(); !reason.isEmpty() && failed)
        failed(reason);
}

void FakePlatformServices::setPointer(QWidget *, const QCursor &cursor)
{
    // The cursor shape is logged as its integer value. The window argument is ignored.
    record({QStringLiteral("pointer"), QString::number(int(cursor.shape())), QString(), 0});
}

QList<FakePlatformServices::Request> FakePlatformServices::of(const QString &kind) const
{
    QList<Request> out;
    // A linear scan, so the matches keep their recorded order.
    for (const Request &r : requests) {
        if (r.kind == kind)
            out.append(r);
    }
    return out;
}

QStringList FakePlatformServices::messages() const
{
    QStringList out;
    for (const Request &r : of(QStringLiteral("message")))
        out.append(r.text);
    return out;
}
