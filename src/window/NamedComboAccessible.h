#pragma once

#include <QAccessibleWidget>

class QComboBox;

/// How a screen reader meets a pick-only combo box. Qt's own interface gives
/// such a box its shown item as its name on this platform and leaves the name
/// set in code unread, so five unit boxes all sounded "Bytes". This one keeps
/// the name set in code (the shown item only when none was set), and gives the
/// shown item as the value and as read-only text, where readers look for it.
class NamedComboAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit NamedComboAccessible(QComboBox *box);

    /// Installs the factory that hands this interface out for pick-only combo
    /// boxes; once per process, before any reader asks.
    static void install();

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // The shown item as text: nothing to select, no caret to move.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    QComboBox *box() const;
    QString shownItem() const;
};
