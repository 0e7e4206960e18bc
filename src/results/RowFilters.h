#pragma once

#include <QString>

class ReportListModel;

/// Removes every row whose path holds text, letter case ignored; the size
/// column and the check boxes play no part. Throws Failure, removing nothing,
/// if the list cannot be read.
void RemoveRowsContaining(ReportListModel &list, const QString &text);

/// Removes every row whose path does not hold text, letter case ignored.
void RemoveRowsNotContaining(ReportListModel &list, const QString &text);
