#pragma once

#include <QCursor>
#include <optional>

class PlatformServices;
class QWidget;

/// The window's pointer value, as the long actions and the pointer rule set
/// it, and the shape each value shows over the window. Handlers get this
/// rather than the window, so they can be built around any widget.
class WindowPointer final
{
public:
    /// The pointer values.
    enum Value { DefaultArrow = 0, Arrow = 1, Hourglass = 11, Custom = 99 };

    WindowPointer(QWidget &window, PlatformServices &services);

    /// The current value: 0, 1, 11 or 99.
    int value() const { return m_value; }
    /// Sets the value and shows its shape when the value changes.
    void set(int value);
    /// The hand shown for the value 99; without one, 99 shows the arrow.
    void setIcon(const QCursor &cursor);

private:
    QCursor cursorFor(int value) const;

    QWidget &m_window;
    PlatformServices &m_services;
    int m_value = DefaultArrow;
    std::optional<QCursor> m_icon;
};
