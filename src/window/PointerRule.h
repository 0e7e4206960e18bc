#pragma once

#include <QHash>
#include <QObject>

class QWidget;
class WindowPointer;

/// The window's pointer rule: as the pointer moves over the background, the
/// frame, the lists and the bound boxes it shows the arrow, over the buttons
/// the hand; an hourglass stays, except over the Start button.
class PointerRule final : public QObject
{
    Q_OBJECT
public:
    /// What a watched widget is to the rule.
    enum class Area { Background, Button, StartButton };

    /// The rule sets the window's pointer value; it lives as a child of parent.
    PointerRule(WindowPointer &pointer, QObject *parent);

    /// The pointer value after a move over an area, given the value before it.
    static int next(Area area, int current);

    /// Applies the rule on every pointer move over the widget.
    void watch(QWidget *widget, Area area);
    /// A widget with no rule of its own: a move over it leaves the value
    /// unchanged instead of reaching the rule of the widget beneath.
    void shield(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowPointer &m_pointer;
    QHash<QObject *, Area> m_areas;
};
