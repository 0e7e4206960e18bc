#pragma once

#include "window/CriterionControls.h"

#include <QString>
#include <optional>

class SettingsStore;

/// Reads the stored criterion panel and splash choice with their conversion
/// rules. A stored text that cannot be converted, or a unit index outside the
/// unit list, gives that key's default instead of stopping start-up.
namespace StoredSettings {

/// The key of a unit box's index, a bound box's text and a criterion's option
/// button. The keys keep the names these controls had in the form the program
/// was first drawn in ("Combo1" … "Combo5", "Text1" … "Text5", "Option1" …
/// "Option4", in the order of allBounds and panelModes): users' settings files hold them.
QString unitKey(Bound bound);
QString boundKey(Bound bound);
QString optionKey(SizeMode mode);

/// The unit index 0..3 ("Bytes" … "GB"); default 0.
int unitIndex(const SettingsStore &store, Bound bound);
/// The bound text, unchanged; default "200" for the upper bound of "Between", else "100".
QString boundText(const SettingsStore &store, Bound bound);
/// Whether that criterion is selected; default "Between" only.
bool optionSelected(const SettingsStore &store, SizeMode mode);
/// "ShowAgain": its number (0 shows the splash); default 0.
double showAgain(const SettingsStore &store);

/// A whole number in the user's locale or in plain digits; nothing if not one.
std::optional<int> toInteger(const QString &text);
/// A number in the user's locale or with a decimal point; nothing if not one.
std::optional<double> toNumber(const QString &text);
/// "True"/"False" in any case, or a number (0 false, else true); nothing otherwise.
std::optional<bool> toFlag(const QString &text);

} // namespace StoredSettings
