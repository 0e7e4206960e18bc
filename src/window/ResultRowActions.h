#pragma once

#include <QByteArray>
#include <QObject>

class PlatformServices;
class QPoint;
class QTableView;
class ReportListModel;

/// What the user can do with a result row besides the buttons: its menu
/// ("Open", "Open Containing Folder", "Copy Path", "Check Selected",
/// "Uncheck Selected") by the right mouse button or the Menu key, Space to
/// tick or clear the selected rows from either column, and dragging rows out
/// as their files. None of these changes a row; Space and the two check
/// entries are the user changing check boxes.
class ResultRowActions final : public QObject
{
    Q_OBJECT
public:
    ResultRowActions(PlatformServices &services, ReportListModel &results, QTableView &view,
                     QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool onViewKey(QEvent *event);
    void toggleCurrentRows();
    void checkSelectedOr(int row, bool on);
    void showMenuForCurrentRow();
    void showMenu(int row, const QPoint &globalPos);
    QString selectedPathsOr(int row) const;

    PlatformServices &m_services;
    ReportListModel &m_results;
    QTableView &m_view;
};
