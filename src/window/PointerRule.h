#pragma once

#include <QHash>
#include <QObject>

class MainWindow;
class QWidget;

/// The window's pointer rule: as the pointer moves over the background, the
/// frame, the lists and the bound boxes it shows the arrow, over the buttons
/// the hand; an hourglass stays, except over the Start button.
class PointerRule final : public QObject
{
    Q_OBJECT
public:
    /// What a watched widget is to the rule.
    enum class Area { Background, Button, StartButton };

    /// The rule belongs to the window and lives as its child.
    explicit PointerRule(MainWindow &window);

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
    MainWindow &m_window;
    QHash<QObject *, Area> m_areas;
};
