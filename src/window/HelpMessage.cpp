#include "window/HelpMessage.h"

QString helpMessageText()
{
    return QStringLiteral("Questions? Please contact Team Trelvane at ") + QLatin1String(contactPageUrl);
}
