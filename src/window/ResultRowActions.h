#pragma once

#include <QByteArray>
#include <QObject>

class QPoint;
struct WindowContext;

/// What the user can do with a result row besides the buttons: its menu
/// ("Open", "Open Containing Folder", "Copy Path") by the right mouse button
/// or the Menu key, Space to tick or clear it from either column, and dragging
/// rows out as their files. None of these changes a row or a check box, but
/// Space, which is the user changing a check box.
class ResultRowActions final : public QObject
{
    Q_OBJECT
public:
    explicit ResultRowActions(WindowContext &context, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool onViewKey(QEvent *event);
    void toggleCurrentRow();
    void showMenuForCurrentRow();
    void showMenu(int row, const QPoint &globalPos);
    QString selectedPathsOr(int row) const;

    WindowContext &m_context;
};
