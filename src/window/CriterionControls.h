#pragma once

#include "engine/SizeCriterion.h"

#include <array>
#include <cstddef>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

/// A bound box of the criterion panel together with the unit box beside it,
/// in the order their values are restored and stored.
enum class Bound { BetweenLower, BetweenUpper, GreaterThan, LessThan, EqualTo };

/// Every bound, in that order.
inline constexpr std::array<Bound, 5> allBounds = {Bound::BetweenLower, Bound::BetweenUpper, Bound::GreaterThan,
                                                   Bound::LessThan, Bound::EqualTo};

/// The panel's criteria in the order of their option buttons.
inline constexpr std::array<SizeMode, 4> panelModes = {SizeMode::Between, SizeMode::GreaterThan,
                                                       SizeMode::LessThan, SizeMode::EqualTo};

/// The criterion whose option button switches a bound box and its unit box on.
constexpr SizeMode ownerOf(Bound bound)
{
    switch (bound) {
    case Bound::BetweenLower:
    case Bound::BetweenUpper:
        return SizeMode::Between;
    case Bound::GreaterThan:
        return SizeMode::GreaterThan;
    case Bound::LessThan:
        return SizeMode::LessThan;
    case Bound::EqualTo:
        return SizeMode::EqualTo;
    }
    return SizeMode::None;
}

/// The box that holds a criterion's only bound, or the lower one of "Between".
constexpr Bound firstBoundOf(SizeMode mode)
{
    switch (mode) {
    case SizeMode::GreaterThan:
        return Bound::GreaterThan;
    case SizeMode::LessThan:
        return Bound::LessThan;
    case SizeMode::EqualTo:
        return Bound::EqualTo;
    default:
        return Bound::BetweenLower;
    }
}

/// The controls of the size criterion panel, by role.
struct CriterionControls
{
    QGroupBox *frame = nullptr;
    std::array<QRadioButton *, 4> options{};  ///< in the order of panelModes
    std::array<QLineEdit *, 5> boxes{};       ///< in the order of allBounds
    std::array<QComboBox *, 5> units{};       ///< in the order of allBounds

    /// The option button of a criterion; mode must not be None.
    QRadioButton *option(SizeMode mode) const { return options.at(std::size_t(mode) - 1); }
    QLineEdit *box(Bound bound) const { return boxes[std::size_t(bound)]; }
    QComboBox *unit(Bound bound) const { return units[std::size_t(bound)]; }
};
