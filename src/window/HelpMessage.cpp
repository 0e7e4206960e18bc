/*
 * Picks the help sentence from the home page, else the support address, else a fixed fallback.
 */
#include "window/HelpMessage.h"

#include <QUrl>

QString helpMessageText(const QString &homePage, const QString &support)
{
    const QString ask = QStringLiteral("Questions? Please contact Team Trelvane at ");
    if (!homePage.isEmpty())
        return ask + QUrl(homePage).resolved(QUrl(QStringLiteral("/contact/"))).toString();
    if (!support.isEmpty())
        return ask + support;
    return QStringLiteral("Questions? The manual page answers most: man dunmarrow");
}
