#pragma once

#include <QtMessageHandler>

/// Around the construction of QApplication: when Qt finds no display to show
/// the window on, it aborts with a page of advice about platform plugins (and
/// a core file). While a guard lives the program ends instead with one line
/// saying so and the status 1. Qt's other messages meanwhile are held back and
/// passed on when the guard ends.
class NoDisplayGuard final
{
public:
    NoDisplayGuard();
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard &) = delete;
    NoDisplayGuard &operator=(const NoDisplayGuard &) = delete;

    /// The one line said when no display could be reached.
    static QByteArray noDisplayLine();

private:
    QtMessageHandler m_previous;
};
