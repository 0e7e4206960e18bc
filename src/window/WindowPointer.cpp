/*
 * Keeps the window's pointer value and shows its cursor through the platform services: 11 shows
 * the wait cursor, 99 the set icon when there is one, and anything else the arrow.
 */
#include "window/WindowPointer.h"

#include "base/PlatformServices.h"

WindowPointer::WindowPointer(QWidget &window, PlatformServices &services)
    : m_window(window), m_services(services)
{
}

void WindowPointer::set(int value)
{
    // Setting the same value again sends nothing.
    if (value == m_value)
        return;
    m_value = value;
    m_services.setPointer(&m_window, cursorFor(value));
}

void WindowPointer::setIcon(const QCursor &cursor)
{
    m_icon = cursor;
    if (m_value == Custom)
        m_services.setPointer(&m_window, cursorFor(m_value));
}

QCursor WindowPointer::cursorFor(int value) const
{
    if (value == Hourglass)
        return QCursor(Qt::WaitCursor);
    if (value == Custom && m_icon)
        return *m_icon;
    return QCursor(Qt::ArrowCursor);
}
