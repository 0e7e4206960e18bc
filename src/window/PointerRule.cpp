#include "window/PointerRule.h"

#include "window/MainWindow.h"

#include <QEvent>
#include <QWidget>

PointerRule::PointerRule(MainWindow &window)
    : QObject(&window), m_window(window)
{
}

int PointerRule::next(Area area, int current)
{
    switch (area) {
    case Area::Background:
        return current == MainWindow::Hourglass ? current : MainWindow::DefaultArrow;
    case Area::Button:
        return current == MainWindow::Hourglass ? current : MainWindow::Custom;
    case Area::StartButton:
        return MainWindow::Custom;
    }
    return current;
}

void PointerRule::watch(QWidget *widget, Area area)
{
    m_areas.insert(widget, area);
    widget->setMouseTracking(true);
    // A move that a control leaves unhandled would otherwise reach its parent
    // too, and the parent's rule would undo the control's.
    widget->setAttribute(Qt::WA_NoMousePropagation);
    widget->installEventFilter(this);
}

void PointerRule::shield(QWidget *widget)
{
    widget->setAttribute(Qt::WA_NoMousePropagation);
}

bool PointerRule::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        const auto found = m_areas.constFind(watched);
        if (found != m_areas.constEnd())
            m_window.setMousePointer(next(found.value(), m_window.mousePointer()));
    }
    return QObject::eventFilter(watched, event);
}
