#pragma once

#include <QString>

class PlatformServices;

/// The one message a trapped handler shows when one of its statements fails.
class FailureReport final
{
public:
    /// Where users send the screenshot the report asks for.
    static constexpr const char *SupportAddress = "support@trelvane.example";
    /// The report's caption.
    static constexpr const char *Title = "Application Error";

    /// The report's text: description, CR LF, location, "at line ", step, CR CR,
    /// the screenshot request; when filePath is given, CR CR and "File: " + path.
    static QString text(const QString &description, const QString &location, int step,
                        const QString *filePath = nullptr);

    /// Shows the text in a modal warning box with one OK button.
    static void show(PlatformServices &services, const QString &text);
};
