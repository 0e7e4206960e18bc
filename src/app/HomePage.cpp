/*
 * Opens the build's home page only when a draw from 1 to 100 comes out as 7. The draw is made from
 * a number in [0, 1) that the caller may supply.
 */
#include "app/HomePage.h"

#include "base/Addresses.h"
#include "base/PlatformServices.h"

#include <QRandomGenerator>
#include <QTime>

#include <cmath>

namespace HomePage {

QUrl address()
{
    return QUrl(QLatin1String(homePageAddress));
}

int draw(double r)
{
    // Any r from 0.06 up to just under 0.07 gives floor(6.x) + 1 = 7, the one draw that opens the
    // page.
    return int(std::floor(r * 100.0)) + 1;
}

double timeSeededRandom()
{
    QRandomGenerator generator(quint32(QTime::currentTime().msecsSinceStartOfDay()));
    return generator.generateDouble();
}

} // namespace HomePage

void MaybeOpenHomePage(PlatformServices &services, const std::function<double()> &random,
                       const QUrl &homePage)
{
    if (HomePage::draw(random()) == 7 && !homePage.isEmpty())
        services.openUrl(homePage, {}); // a missed advertisement is no failure to report
}
