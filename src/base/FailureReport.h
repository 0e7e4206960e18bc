#pragma once

#include "base/Addresses.h"

#include <QString>

class PlatformServices;

/// The one message a trapped handler shows when one of its statements fails.
class FailureReport final
{
public:
    /// The report's caption.
    static constexpr const char *Title = "Application Error";

    /// The report's text: description, CR LF, location, "at line ", step; CR CR
    /// and the request to mail a screenshot to support, when there is an address
    /// to mail it to; when filePath is given, CR CR and "File: " + path.
    static QString text(const QString &description, const QString &location, int step,
                        const QString *filePath = nullptr, const QString &support = QLatin1String(supportAddress));

    /// Shows the text in a modal warning box with one OK button.
    static void show(PlatformServices &services, const QString &text);
};
