#pragma once

#include <QString>
#include <optional>

class SettingsStore;

/// Reads the stored criterion panel and splash choice with their conversion
/// rules. A stored text that cannot be converted, or a unit index outside the
/// unit list, gives that key's default instead of stopping start-up.
namespace StoredSettings {

/// "Combo1" … "Combo5": the unit index 0..3 ("Bytes" … "GB"); default 0.
int unitIndex(const SettingsStore &store, int box);
/// "Text1" … "Text5": the bound text, unchanged; default "200" for Text2, else "100".
QString boundText(const SettingsStore &store, int box);
/// "Option1" … "Option4": whether that criterion is selected; default Option1 only.
bool optionSelected(const SettingsStore &store, int option);
/// "ShowAgain": its number (0 shows the splash); default 0.
double showAgain(const SettingsStore &store);

/// A whole number in the user's locale or in plain digits; nothing if not one.
std::optional<int> toInteger(const QString &text);
/// A number in the user's locale or with a decimal point; nothing if not one.
std::optional<double> toNumber(const QString &text);
/// "True"/"False" in any case, or a number (0 false, else true); nothing otherwise.
std::optional<bool> toFlag(const QString &text);

} // namespace StoredSettings
