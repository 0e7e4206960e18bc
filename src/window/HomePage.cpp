/*
 * Opens the home page when a draw from 1 to 100 comes out 7. The default random source is a
 * generator seeded with the milliseconds since midnight.
 */
#include "window/HomePage.h"

#include "base/PlatformServices.h"

#include <QRandomGenerator>
#include <QTime>

#include <cmath>

namespace HomePage {

QUrl address()
{
    return QUrl(QStringLiteral("https://trelvane.example/"));
}

int draw(double r)
{
    // For example, r = 0.065 gives floor(6.5) + 1 = 7.
    return int(std::floor(r * 100.0)) + 1;
}

double timeSeededRandom()
{
    QRandomGenerator generator(quint32(QTime::currentTime().msecsSinceStartOfDay()));
    return generator.generateDouble();
}

} // namespace HomePage

void MaybeOpenHomePage(PlatformServices &services, const std::function<double()> &random)
{
    if (HomePage::draw(random()) == 7)
        services.openUrl(HomePage::address(), {}); // a missed advertisement is no failure to report
}
