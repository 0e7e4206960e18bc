/*
 * Turns pointer moves over watched widgets into a new value of the shared WindowPointer. watch()
 * records each widget's area in a hash and installs this object as its event filter. eventFilter()
 * then passes that area and the current value through next().
 */
#include "window/PointerRule.h"

#include "window/WindowPointer.h"

#include <QEvent>
#include <QWidget>

PointerRule::PointerRule(WindowPointer &pointer, QObject *parent)
    : QObject(parent), m_pointer(pointer)
{
}

int PointerRule::next(Area area, int current)
{
    switch (area) {
    case Area::Background:
        // Over the background an hourglass stays, and any other value becomes DefaultArrow.
        return current == WindowPointer::Hourglass ? current : WindowPointer::DefaultArrow;
    case Area::Button:
        return current == WindowPointer::Hourglass ? current : WindowPointer::Custom;
    case Area::StartButton:
        // Only the Start button replaces an hourglass.
        return WindowPointer::Custom;
    }
    return current;
}

void PointerRule::watch(QWidget *widget, Area area)
{
    m_areas.insert(widget, area);
    // Without tracking, move events would arrive only while a mouse button is held.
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
            m_pointer.set(next(found.value(), m_pointer.value()));
    }
    // The move is never consumed, so the widget still receives it.
    return QObject::eventFilter(watched, event);
}
