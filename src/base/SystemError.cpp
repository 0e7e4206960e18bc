/*
 * Builds the user's error line from the action, its path and the system's own words.
 */
#include "base/SystemError.h"

#include <cstring>

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString describe(const SystemError &error)
{
    return QStringLiteral("Cannot %1: %2")
        .arg(QString::fromLatin1(error.action).arg(QString::fromLocal8Bit(error.path)), systemReason(error.code));
}
