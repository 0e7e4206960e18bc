#pragma once

#include <QString>
#include <functional>
#include <optional>

class ReportListModel;

/// The clipboard text of a list: one line per checked row, every column but
/// the last padded with blanks to the widest cell of its column over all rows
/// (checked or not, in UTF-16 code units), columns joined by TAB, blanks at the
/// line's end trimmed, CR LF after each line, no header. Calls yield once per
/// cell measured, once per row and once per cell copied; rows removed meanwhile
/// are skipped. std::nullopt when the list has no rows: leave the clipboard alone.
/// Rows that exist but are all unchecked give an empty text, which still
/// replaces the clipboard.
std::optional<QString> CopyListText(const ReportListModel &list, const std::function<void()> &yield);
