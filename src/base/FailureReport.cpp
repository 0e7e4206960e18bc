#include "base/FailureReport.h"

#include "base/PlatformServices.h"

QString FailureReport::text(const QString &description, const QString &location, int step,
                            const QString *filePath)
{
    QString out = description + QStringLiteral("\r\n") + location + QStringLiteral("at line ")
        + QString::number(step) + QStringLiteral("\r\r")
        + QStringLiteral("Please email screenshot of this message to ")
        + QLatin1String(SupportAddress);
    if (filePath)
        out += QStringLiteral("\r\rFile: ") + *filePath;
    return out;
}

void FailureReport::show(PlatformServices &services, const QString &text)
{
    services.messageBox(text, PlatformServices::Exclamation, QLatin1String(Title));
}
