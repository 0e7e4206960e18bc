/*
 * Turns the raw texts of the settings store into panel values. Each reader asks the store with a
 * default text and converts what it gets, falling back to that same default when conversion fails.
 * The key tables map Bound and SizeMode to their stored names by position.
 */
#include "window/StoredSettings.h"

#include "base/SettingsStore.h"

#include <QLocale>

#include <cmath>

namespace StoredSettings {

namespace {
// Indexed by the Bound value; at() throws rather than reading past the end for a value outside
// 0..4.
constexpr std::array<const char *, 5> unitKeys = {"Combo1", "Combo2", "Combo3", "Combo4", "Combo5"};
constexpr std::array<const char *, 5> boundKeys = {"Text1", "Text2", "Text3", "Text4", "Text5"};
constexpr std::array<const char *, 4> optionKeys = {"Option1", "Option2", "Option3", "Option4"};
} // namespace

QString unitKey(Bound bound)
{
    return QLatin1String(unitKeys.at(std::size_t(bound)));
}

QString boundKey(Bound bound)
{
    return QLatin1String(boundKeys.at(std::size_t(bound)));
}

QString optionKey(SizeMode mode)
{
    // SizeMode counts from 1, so the position is its value minus one: mode 1 gives "Option1".
    return QLatin1String(optionKeys.at(std::size_t(mode) - 1));
}

std::optional<int> toInteger(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // The user's locale is tried first and the C locale second, so a number written either way is
    // read.
    int value = QLocale().toInt(t, &ok);
    if (!ok)
        value = QLocale::c().toInt(t, &ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> toNumber(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    double value = QLocale().toDouble(t, &ok);
    if (!ok)
        value = QLocale::c().toDouble(t, &ok);
    // "nan" and "inf" are texts nobody stored on purpose.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<bool> toFlag(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Any other number is a flag by being zero or not: "0" is false, while "-1" or "2.5" is true.
    if (const std::optional<double> number = toNumber(t))
        return *number != 0.0;
    return std::nullopt;
}

int unitIndex(const SettingsStore &store, Bound bound)
{
    const std::optional<int> index = toInteger(store.read(unitKey(bound), QStringLiteral("0")));
    // An index outside 0..3, such as "7" or "-1", gives 0, just as an unreadable text does.
    return index && *index >= 0 && *index <= 3 ? *index : 0;
}

QString boundText(const SettingsStore &store, Bound bound)
{
    return store.read(boundKey(bound), bound == Bound::BetweenUpper ? QStringLiteral("200") : QStringLiteral("100"));
}

bool optionSelected(const SettingsStore &store, SizeMode mode)
{
    const bool byDefault = mode == SizeMode::Between;
    const std::optional<bool> flag =
        toFlag(store.read(optionKey(mode), byDefault ? QStringLiteral("1") : QStringLiteral("0")));
    return flag.value_or(byDefault);
}

double showAgain(const SettingsStore &store)
{
    return toNumber(store.read(QStringLiteral("ShowAgain"), QStringLiteral("0"))).value_or(0.0);
}

} // namespace StoredSettings

