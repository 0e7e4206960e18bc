#pragma once

#include <QUrl>
#include <functional>

class PlatformServices;

/// Opens the maker's home page on one start in a hundred.
namespace HomePage {

/// The maker's home page.
QUrl address();

/// The draw n = floor(r × 100) + 1, 1..100, for r in [0, 1).
int draw(double r);

/// A number in [0, 1) from a generator seeded with the time of day.
double timeSeededRandom();

} // namespace HomePage

/// Draws n from random(); when n is 7, opens the home page through the
/// desktop's URL opener without waiting. Any other n does nothing.
void MaybeOpenHomePage(PlatformServices &services,
                       const std::function<double()> &random = HomePage::timeSeededRandom);
