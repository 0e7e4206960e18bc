#include "window/StoredSettings.h"

#include "base/SettingsStore.h"

#include <QLocale>

#include <cmath>

namespace StoredSettings {

namespace {
QString key(const char *stem, int number)
{
    return QLatin1String(stem) + QString::number(number);
}
} // namespace

std::optional<int> toInteger(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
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
    if (const std::optional<double> number = toNumber(t))
        return *number != 0.0;
    return std::nullopt;
}

int unitIndex(const SettingsStore &store, int box)
{
    const std::optional<int> index = toInteger(store.read(key("Combo", box), QStringLiteral("0")));
    return index && *index >= 0 && *index <= 3 ? *index : 0;
}

QString boundText(const SettingsStore &store, int box)
{
    return store.read(key("Text", box), box == 2 ? QStringLiteral("200") : QStringLiteral("100"));
}

bool optionSelected(const SettingsStore &store, int option)
{
    const bool byDefault = option == 1;
    const std::optional<bool> flag =
        toFlag(store.read(key("Option", option), byDefault ? QStringLiteral("1") : QStringLiteral("0")));
    return flag.value_or(byDefault);
}

double showAgain(const SettingsStore &store)
{
    return toNumber(store.read(QStringLiteral("ShowAgain"), QStringLiteral("0"))).value_or(0.0);
}

} // namespace StoredSettings

