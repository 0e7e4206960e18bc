/*
 * Turns a panel criterion into a SizeTest and tests byte counts against it. makeSizeTest leaves
 * the state NoMatch when no option is on or the unit is unknown, sets BadBound with the failing
 * text, and sets Ready otherwise. SizeTestCache keeps the last test and rebuilds it only when the
 * mode, a text or the noted locale differs.
 */
#include "engine/SizeTest.h"

#include "engine/SizeCompare.h"

#include <cmath>

bool SizeTest::matches(std::uint64_t bytes) const
{
    const std::partial_ordering c = compareCompareValue(bytes, unit, lower);
    switch (mode) {
    case SizeMode::Between:
        // For KB with bounds 1 and 2, a file of 2560 bytes has w = 2 but x = 2.5, so it passes the
        // lower end and fails the upper end.
        return c >= 0 && compareQuotient(bytes, unit, upper) <= 0;
    case SizeMode::GreaterThan:
        return c > 0;
    case SizeMode::LessThan:
        return c < 0;
    case SizeMode::EqualTo:
        return c == 0;
    case SizeMode::None:
        break;
    }
    return false;
}

bool convertBound(const QString &text, const QLocale &locale, double &value)
{
    bool ok = false;
    value = locale.toDouble(text, &ok);
    // "nan" and "inf" convert, but they are no size a file can be compared with.
    return ok && std::isfinite(value);
}

SizeTest makeSizeTest(const SizeCriterion &criterion, const QLocale &locale)
{
    SizeTest test;
    test.mode = criterion.mode;
    const std::optional<SizeUnit> unit = sizeUnitFromText(criterion.unitText);
    // The returned test keeps its defaults: state NoMatch, unit Bytes and both bounds 0.
    if (criterion.mode == SizeMode::None || !unit)
        return test;
    test.unit = *unit;
    if (!convertBound(criterion.boundText, locale, test.lower)) {
        test.state = SizeTest::State::BadBound;
        test.badBound = criterion.boundText;
        return test;
    }
    // Only Between converts the upper text; every other mode leaves upper at 0.
    if (criterion.mode == SizeMode::Between && !convertBound(criterion.upperText, locale, test.upper)) {
        test.state = SizeTest::State::BadBound;
        test.badBound = criterion.upperText;
        return test;
    }
    test.state = SizeTest::State::Ready;
    return test;
}

namespace {

bool sameText(const QString &a, const QString &b)
{
    // isSharedWith is a cheap check for texts copied from one another. Equal texts that are not
    // shared still compare by content.
    return a.isSharedWith(b) || a == b;
}

} // namespace

const SizeTest &SizeTestCache::testFor(const SizeCriterion &criterion)
{
    if (!sameAsCached(criterion)) {
        m_test = makeSizeTest(criterion, m_locale);
        // m_valid is set only after a conversion, so the first call always converts, and so does
        // the first call after noteLocale saw a change.
        m_criterion = criterion;
        m_valid = true;
    }
    return m_test;
}

void SizeTestCache::noteLocale()
{
    const QLocale locale;
    // m_valid is cleared only on a real change, so the cached test survives across folders while
    // the locale stays the same.
    if (locale == m_locale)
        return;
    m_locale = locale;
    m_valid = false;
}

bool SizeTestCache::sameAsCached(const SizeCriterion &criterion) const
{
    return m_valid && criterion.mode == m_criterion.mode
        && sameText(criterion.unitText, m_criterion.unitText)
        && sameText(criterion.boundText, m_criterion.boundText)
        && sameText(criterion.upperText, m_criterion.upperText);
}
