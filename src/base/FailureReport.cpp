/*
 * Builds the failure report's text from a description, location, step and an optional file path
 * and support address, then shows it as a modal warning box through the platform services.
 */
#include "base/FailureReport.h"

#include "base/PlatformServices.h"

QString FailureReport::text(const QString &description, const QString &location, int step,
                            const QString *filePath, const QString &support)
{
    QString out = description + QStringLiteral("\r\n") + location + QStringLiteral("at line ")
        + QString::number(step);
    // An empty support address drops the screenshot request altogether.
    if (!support.isEmpty())
        out += QStringLiteral("\r\rPlease email screenshot of this message to ") + support;
    if (filePath)
        out += QStringLiteral("\r\rFile: ") + *filePath;
    return out;
}

void FailureReport::show(PlatformServices &services, const QString &text)
{
    services.messageBox(text, PlatformServices::Exclamation, QLatin1String(Title));
}
