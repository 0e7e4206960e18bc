#include "window/ResultRowActions.h"

#include "base/PlatformServices.h"
#include "results/FileUrl.h"
#include "results/ReportListModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <algorithm>

namespace {
// Hands a file or folder to the desktop, and says so when nothing opens it.
void open(PlatformServices &services, const QByteArray &path)
{
    services.openUrl(fileUrl(path), [&services, path](const QString &reason) {
        services.messageBox(QStringLiteral("Cannot open \"%1\": %2.").arg(QFile::decodeName(path), reason),
                            PlatformServices::Exclamation, QString());
    });
}
} // namespace

ResultRowActions::ResultRowActions(PlatformServices &services, ReportListModel &results, QTableView &view,
                                   QObject *parent)
    : QObject(parent), m_services(services), m_results(results), m_view(view)
{
    m_view.installEventFilter(this);
    m_view.viewport()->installEventFilter(this);
    m_view.setDragEnabled(true);
    m_view.setDragDropMode(QAbstractItemView::DragOnly);
    m_view.setDefaultDropAction(Qt::CopyAction);
}

bool ResultRowActions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_view)
        return onViewKey(event);
    if (watched == m_view.viewport() && event->type() == QEvent::ContextMenu) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        const QModelIndex index = m_view.indexAt(menuEvent->pos());
        if (index.isValid())
            showMenu(index.row(), menuEvent->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Keys reach the view itself, as does the Menu key's context-menu request.
bool ResultRowActions::onViewKey(QEvent *event)
{
    if (event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        showMenuForCurrentRow();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Space && modifiers == Qt::NoModifier) {
        if (!key->isAutoRepeat()) // holding Space must not flicker the box
            toggleCurrentRows();
        return true;
    }
    if (key->key() == Qt::Key_Menu) {
        showMenuForCurrentRow();
        return true;
    }
    return false;
}

// The selected rows all take the current row's new state, so a mixed
// selection comes out even; a current row outside the selection goes alone.
void ResultRowActions::toggleCurrentRows()
{
    const QModelIndex current = m_view.currentIndex();
    if (current.isValid())
        checkSelectedOr(current.row(), !m_results.checked(current.row() + 1));
}

void ResultRowActions::checkSelectedOr(int row, bool on)
{
    QItemSelectionModel *selection = m_view.selectionModel();
    std::vector<ReportListModel::PositionRange> ranges;
    if (selection->isRowSelected(row)) {
        for (const QItemSelectionRange &range : selection->selection())
            ranges.push_back({range.top() + 1, range.bottom() + 1});
    } else {
        ranges.push_back({row + 1, row + 1});
    }
    m_results.setChecked(std::move(ranges), on);
}

void ResultRowActions::showMenuForCurrentRow()
{
    // Some platforms send both the key and a context-menu request for it.
    if (QApplication::activePopupWidget())
        return;
    const QModelIndex current = m_view.currentIndex();
    if (!current.isValid())
        return;
    m_view.scrollTo(current);
    showMenu(current.row(), m_view.viewport()->mapToGlobal(m_view.visualRect(current).bottomLeft()));
}

// The menu takes the row's path when it opens: what it acts on is what the
// user pointed at, whatever the list does while the menu is up.
void ResultRowActions::showMenu(int row, const QPoint &globalPos)
{
    const QByteArray path = m_results.textBytes(row + 1);
    const QString copied = selectedPathsOr(row);
    PlatformServices &services = m_services;
    auto *menu = new QMenu(&m_view);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Open"), [&services, path] { open(services, path); });
    menu->addAction(QStringLiteral("Open Containing Folder"),
                    [&services, path] { open(services, containingFolder(path)); });
    menu->addAction(QStringLiteral("Copy Path"), [&services, copied] { services.setClipboardText(copied); });
    menu->addSeparator();
    // The row goes by its identity: the list may change while the menu is up.
    const std::uint64_t id = m_results.rowId(row + 1);
    for (const bool on : {true, false}) {
        menu->addAction(on ? QStringLiteral("Check Selected") : QStringLiteral("Uncheck Selected"), this,
                        [this, id, on] {
                            if (const qsizetype position = m_results.positionOf(id))
                                checkSelectedOr(int(position - 1), on);
                        });
    }
    menu->popup(globalPos);
}

// The selected rows' paths, one a line, when the row is among them; else the row's own path.
QString ResultRowActions::selectedPathsOr(int row) const
{
    const ReportListModel &list = m_results;
    const QModelIndexList selected = m_view.selectionModel()->selectedRows();
    const bool rowSelected = std::any_of(selected.begin(), selected.end(),
                                         [row](const QModelIndex &index) { return index.row() == row; });
    if (!rowSelected)
        return list.text(row + 1);
    QList<int> rows;
    for (const QModelIndex &index : selected)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QStringList paths;
    for (int r : rows)
        paths.append(list.text(r + 1));
    return paths.join(QLatin1Char('\n'));
}
