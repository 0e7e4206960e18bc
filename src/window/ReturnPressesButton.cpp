/*
 * Turns a Return or Enter press on a watched push button into one click; any other event, or a
 * watched object that is not a push button, goes to the default filter.
 */
#include "window/ReturnPressesButton.h"

#include <QKeyEvent>
#include <QPushButton>

bool ReturnPressesButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    auto *button = qobject_cast<QPushButton *>(watched);
    if (!button || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
        return QObject::eventFilter(watched, event);
    // A held key presses once, not once per repeat.
    if (!key->isAutoRepeat() && button->isEnabled())
        button->click();
    // The key is consumed even when nothing clicks.
    return true;
}
