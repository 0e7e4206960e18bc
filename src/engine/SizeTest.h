#pragma once

#include "engine/SizeCriterion.h"
#include "engine/SizeUnit.h"

#include <QLocale>
#include <QString>
#include <cstdint>

/// A criterion with its unit matched and its bounds converted: what one file is tested against.
struct SizeTest
{
    /// Ready: test files; NoMatch: no file can match (no option on, unknown unit);
    /// BadBound: a bound text is not a number, which fails the walk.
    enum class State { Ready, NoMatch, BadBound };

    State state = State::NoMatch;
    SizeMode mode = SizeMode::None;
    SizeUnit unit = SizeUnit::Bytes;
    double lower = 0;      ///< the lower (Between) or only bound
    double upper = 0;      ///< Between only
    QString badBound;      ///< the text that failed to convert (BadBound only)

    /// Whether a file of this many bytes meets the criterion (State::Ready only).
    bool matches(std::uint64_t bytes) const;
};

/// Converts a bound text as typed: the locale's decimal and grouping characters,
/// surrounding blanks allowed; empty, non-numeric and non-finite texts fail.
bool convertBound(const QString &text, const QLocale &locale, double &value);

/// Turns a criterion into a SizeTest in the given locale.
SizeTest makeSizeTest(const SizeCriterion &criterion, const QLocale &locale);

/// Gives the SizeTest of the criterion in force, converting the bound texts
/// again only when a text or the locale changed: the outcome is the same as
/// converting for every file, at a fraction of the cost.
class SizeTestCache final
{
public:
    /// The test for this criterion in the locale last noted.
    const SizeTest &testFor(const SizeCriterion &criterion);
    /// Takes the current default locale. The locale can change only while the
    /// window runs its events, never inside a folder's file loop, so the walk
    /// notes it once per folder instead of once per file.
    void noteLocale();

private:
    bool sameAsCached(const SizeCriterion &criterion) const;

    bool m_valid = false;
    SizeCriterion m_criterion;
    QLocale m_locale;
    SizeTest m_test;
};
