#include "window/FolderListControl.h"

#include "base/FailureTrap.h"
#include "base/PlatformServices.h"
#include "engine/FolderPath.h"
#include "results/FileUrl.h"
#include "results/ReportListModel.h"
#include "window/WindowContext.h"
#include "window/WindowPointer.h"
#include "window/WorkerCall.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTableView>
#include <memory>
#include <sys/stat.h>

namespace {
constexpr int deleteKeyCode = 46; // the key code handlers compare, as Windows numbers it

// A dragged folder may lie on a share that stopped answering: whether it is a
// folder is asked on a worker thread, and the window waits for the answer no
// longer than a pump would let it.
constexpr int answerWaitMs = 40;

// The local paths among dropped URLs, in their order; other machines' shares
// and web addresses are left out.
QList<QByteArray> localPaths(const QMimeData *data)
{
    QList<QByteArray> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls())
        if (const std::optional<QByteArray> path = localPathOf(url))
            paths.append(*path);
    return paths;
}

// A drop only reads where the folders are: copy or link, never move, so that
// a file manager does not take its folders away.
bool chooseHarmlessAction(QDropEvent *drop)
{
    for (Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (drop->possibleActions() & action) {
            drop->setDropAction(action);
            return true;
        }
    }
    return false;
}
} // namespace

FolderListControl::FolderListControl(WindowContext &context, ReportListModel &folders, QTableView &view,
                                     QObject *parent)
    : QObject(parent), m_context(context), m_folders(folders), m_view(view)
{
    m_view.installEventFilter(this);
    m_view.viewport()->installEventFilter(this);
    m_view.viewport()->setAcceptDrops(true);
}

bool FolderListControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_view && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            folderListKeyDown(deleteKeyCode);
            return true;
        }
    } else if (watched == m_view.viewport() && event->type() == QEvent::MouseButtonDblClick) {
        folderListDoubleClicked();
        return true;
    } else if (watched == m_view.viewport()) {
        if (takeDrop(event))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void FolderListControl::addFolderClicked()
{
    FailureTrap trap(m_context.services, handlerLocation("PushButton3_Click"));
    QByteArray folder;
    trap.step(100, [&] { folder = m_context.services.browseForFolder(QStringLiteral("Please select folder:")); });
    if (trap.leaveIf(102, [&] { return folder.isEmpty(); }))
        return;
    trap.step(104, [&] { m_context.pointer.set(WindowPointer::Hourglass); });
    trap.step(106, [&] { addFolders({folder}); });
    trap.step(108, [&] { m_context.pointer.set(WindowPointer::DefaultArrow); });
}

void FolderListControl::folderListKeyDown(int keyCode)
{
    if (keyCode == deleteKeyCode)
        removeSelectedRow();
}

void FolderListControl::folderListDoubleClicked()
{
    removeSelectedRow();
}

void FolderListControl::addFolders(const QList<QByteArray> &paths)
{
    for (const QByteArray &path : paths)
        m_folders.appendRow(normalizeFolderPath(path));
    m_folders.flush();
}

std::optional<QList<QByteArray>> FolderListControl::foldersAmong(const QList<QByteArray> &paths,
                                                                 std::function<void(const QList<QByteArray> &)> late)
{
    // What the call uses lives in it: it may end after this frame, or never.
    auto folders = std::make_shared<QList<QByteArray>>();
    auto *call = new WorkerCall([paths, folders] {
        for (const QByteArray &path : paths) {
            struct stat status;
            if (::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode))
                folders->append(path);
        }
    }, this);
    if (call->waitDone(answerWaitMs)) {
        call->deleteLater();
        return *folders;
    }
    connect(call, &WorkerCall::done, this, [call, folders, late = std::move(late)] {
        call->deleteLater();
        if (late)
            late(*folders);
    });
    return std::nullopt;
}

// Dragging over the list and dropping on it: taken when local folders come,
// refused (and left to nobody) otherwise. Paths not told apart in time (a
// share that does not answer) may be folders: the drag is taken, and on a
// drop those that are folders are added once their share answers. False for
// any other event.
bool FolderListControl::takeDrop(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    const QList<QByteArray> paths = localPaths(drop->mimeData());
    std::function<void(const QList<QByteArray> &)> late;
    if (type == QEvent::Drop)
        late = [this](const QList<QByteArray> &found) { addFolders(found); };
    if (type != QEvent::DragMove) // asked as the drag enters, and again as it drops
        m_dragFolders = paths.isEmpty() ? QList<QByteArray>() : foldersAmong(paths, std::move(late));
    const std::optional<QList<QByteArray>> &folders = m_dragFolders;
    if ((folders && folders->isEmpty()) || !chooseHarmlessAction(drop)) {
        drop->ignore();
        return true;
    }
    drop->accept();
    if (type == QEvent::Drop && folders)
        addFolders(*folders);
    return true;
}

// Silent by design: with no selected row there is nothing to remove and nothing to say.
void FolderListControl::removeSelectedRow()
{
    const QModelIndexList rows = m_view.selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    try {
        m_folders.removeAt(rows.first().row() + 1);
    } catch (const std::exception &) {
    }
}
