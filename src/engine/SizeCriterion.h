#pragma once

#include <QString>

/// Which option button is on; None when no option is on (no file matches).
enum class SizeMode { None, Between, GreaterThan, LessThan, EqualTo };

/// The criterion as the panel holds it. Bounds stay text until a file is
/// tested, so that a changed locale or a non-numeric bound shows up per file.
struct SizeCriterion
{
    SizeMode mode = SizeMode::None;
    QString unitText;   ///< the active unit box's text, matched exactly
    QString boundText;  ///< the lower (Between) or only bound
    QString upperText;  ///< Between only
};
