#pragma once

#include <QObject>

/// Closing the main window ends the program at once. When the close arrives
/// inside a yield of a running walk, the walk must not go on to show "Done."
/// or any other dialog, so the process ends right there; every setting is
/// already on disk because each change was written when it happened.
class CloseEndsProgram final : public QObject
{
    Q_OBJECT
public:
    explicit CloseEndsProgram(QObject *parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
