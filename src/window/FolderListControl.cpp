#include "window/FolderListControl.h"

#include "base/FailureTrap.h"
#include "base/PlatformServices.h"
#include "engine/FolderPath.h"
#include "results/ReportListModel.h"
#include "window/MainWindow.h"
#include "window/WindowContext.h"

#include <QEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>

namespace {
constexpr int deleteKeyCode = 46; // the key code handlers compare, as Windows numbers it
}

FolderListControl::FolderListControl(WindowContext &context, QObject *parent)
    : QObject(parent), m_context(context)
{
    QTableView *view = m_context.window.folderView();
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

bool FolderListControl::eventFilter(QObject *watched, QEvent *event)
{
    QTableView *view = m_context.window.folderView();
    if (watched == view && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            folderListKeyDown(deleteKeyCode);
            return true;
        }
    } else if (watched == view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        folderListDoubleClicked();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FolderListControl::addFolderClicked()
{
    FailureTrap trap(m_context.services, handlerLocation("PushButton3_Click"));
    MainWindow &window = m_context.window;
    QString folder;
    trap.step(100, [&] { folder = m_context.services.browseForFolder(QStringLiteral("Please select folder:")); });
    if (trap.leaveIf(102, [&] { return folder.isEmpty(); }))
        return;
    trap.step(104, [&] { window.setMousePointer(MainWindow::Hourglass); });
    trap.step(106, [&] {
        window.folderList().appendRow(normalizeFolderPath(QFile::encodeName(folder)));
        window.folderList().flush();
    });
    trap.step(108, [&] { window.setMousePointer(MainWindow::DefaultArrow); });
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

// Silent by design: with no selected row there is nothing to remove and nothing to say.
void FolderListControl::removeSelectedRow()
{
    const QModelIndexList rows = m_context.window.folderView()->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    try {
        m_context.window.folderList().removeAt(rows.first().row() + 1);
    } catch (const std::exception &) {
    }
}
