#pragma once

#include <QLocale>
#include <QString>

/// Whether a bound box's text passes the numeric test made when the user
/// leaves the box: the locale's conversion to a number accepts it (surrounding
/// blanks, a sign, the locale's decimal and group characters, an exponent).
/// An empty text, and texts that stand for no finite number ("nan", "inf",
/// "1e999"), are not numeric.
bool isNumericEntry(const QString &text, const QLocale &locale = QLocale());

/// The number that a text's leading characters form, as the bound boxes are
/// compared: blanks, tabs and line feeds are skipped wherever they stand, "."
/// is always the decimal point, an exponent follows "E" or "e", and reading
/// stops at the first other character. No leading number gives 0, so "1,000"
/// gives 1 and "2e3" gives 2000. A number too large for a double gives an
/// infinity of its sign.
double leadingNumber(const QString &text);
