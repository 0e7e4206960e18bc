#pragma once

#include <QUrl>
#include <functional>

class PlatformServices;

/// Opens the home page, if the build names one, on one start in a hundred.
namespace HomePage {

/// The home page this build names; empty when it names none.
QUrl address();

/// The draw n = floor(r × 100) + 1, 1..100, for r in [0, 1).
int draw(double r);

/// A number in [0, 1) from a generator seeded with the time of day.
double timeSeededRandom();

} // namespace HomePage

/// Draws n from random(); when n is 7, opens the home page through the
/// desktop's URL opener without waiting. Any other n, or no home page, does nothing.
void MaybeOpenHomePage(PlatformServices &services,
                       const std::function<double()> &random = HomePage::timeSeededRandom,
                       const QUrl &homePage = HomePage::address());
