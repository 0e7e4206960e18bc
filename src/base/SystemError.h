#pragma once

#include <QByteArray>
#include <QString>

/// Why an operation on a file failed, as the code that tried it saw it: the
/// system's error number, what was being done and to which path. Empty (code
/// 0) means success, so a function returns one and its caller tests it.
struct SystemError
{
    int code = 0;
    /// What was being done, "%1" standing for the path: "move %1", "open %1 for writing".
    const char *action = "";
    QByteArray path;

    explicit operator bool() const { return code != 0; }
};

/// The system's own words for an error number, e.g. "No space left on device".
QString systemReason(int code);

/// "Cannot <action with the path>: <the system's reason>", the line the user reads.
QString describe(const SystemError &error);
