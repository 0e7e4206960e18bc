/*
 * Gives screen readers their own view of non-editable QComboBox objects. A factory, installed
 * once, hands the interface out only for exact QComboBox instances. The interface reports the
 * box's accessible name, or the current text when none is set, and gives the current text as the
 * value and as read-only text through the text interface. It exposes the drop-down view as its
 * single child, and both the press and show-menu actions toggle the popup.
 */
#include "window/NamedComboAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeySequence>

namespace {
QAccessibleInterface *pickOnlyComboFactory(const QString &className, QObject *object)
{
    // Only the class itself: a subclass may bring an interface of its own.
    if (className != QLatin1String("QComboBox"))
        return nullptr;
    auto *box = qobject_cast<QComboBox *>(object);
    // Editable boxes get nullptr, so they are left to the other factories.
    return box && !box->isEditable() ? new NamedComboAccessible(box) : nullptr;
}
} // namespace

NamedComboAccessible::NamedComboAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

void NamedComboAccessible::install()
{
    // A static local runs its initialiser only once, so calling install() again adds no second
    // factory.
    static const bool installed = [] {
        // Factories installed later are asked first, so this one comes before Qt's.
        QAccessible::installFactory(pickOnlyComboFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QComboBox *NamedComboAccessible::box() const
{
    // This cast holds because the factory creates this interface only for objects that are
    // QComboBox.
    return static_cast<QComboBox *>(object());
}

QString NamedComboAccessible::shownItem() const
{
    return box()->currentText();
}

QString NamedComboAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return box()->accessibleName().isEmpty() ? shownItem() : box()->accessibleName();
    case QAccessible::Value:
        return shownItem();
    case QAccessible::Accelerator:
        // The Down key, in native text, is also returned by keyBindingsForAction() for both popup
        // actions.
        return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
    default:
        return QAccessibleWidget::text(t);
    }
}

// The list that drops down, as Qt's own combo box interface offers it.
int NamedComboAccessible::childCount() const
{
    return box()->view() ? 1 : 0;
}

QAccessibleInterface *NamedComboAccessible::child(int index) const
{
    return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
}

int NamedComboAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return child && box()->view() && child->object() == box()->view() ? 0 : -1;
}

QStringList NamedComboAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void NamedComboAccessible::doAction(const QString &actionName)
{
    if (actionName != showMenuAction() && actionName != pressAction())
        return QAccessibleWidget::doAction(actionName);
    // Both action names open a closed popup and close an open one.
    if (box()->view()->isVisible())
        box()->hidePopup();
    else
        box()->showPopup();
}

QStringList NamedComboAccessible::keyBindingsForAction(const QString &actionName) const
{
    if (actionName == showMenuAction() || actionName == pressAction())
        return {text(QAccessible::Accelerator)};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

void *NamedComboAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Only the text interface is added here; the base class answers every other type.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

void NamedComboAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

QString NamedComboAccessible::text(int startOffset, int endOffset) const
{
    // The offsets index the shown item: for "Bytes", 1 to 3 gives "yt".
    return shownItem().mid(startOffset, endOffset - startOffset);
}

int NamedComboAccessible::characterCount() const
{
    return int(shownItem().size());
}

QString NamedComboAccessible::attributes(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}
