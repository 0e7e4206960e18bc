#pragma once

#include "base/Addresses.h"

#include <QString>

/// The Help button's answer: where to ask questions. That is the home page's
/// "/contact/" page, else the support address, else (a build with neither) the
/// manual page, since there is nobody to name.
QString helpMessageText(const QString &homePage = QLatin1String(homePageAddress),
                        const QString &support = QLatin1String(supportAddress));
