#pragma once

#include <QObject>

/// Return and Enter press the push button that has the focus, as desktop users
/// expect; a window that is no dialog leaves that to Space alone.
class ReturnPressesButton final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
