#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstdint>
#include <vector>

class ReportListModel;

/// True when nothing is at the path any more (not even a dangling link).
/// Any other answer, a denied lookup included, counts as still there.
bool fileIsGone(const QByteArray &path);

/// Takes out every row that is checked now and whose file is gone, in one
/// removal; rows whose file stays keep their place. Returns how many left.
qsizetype removeCheckedRowsWhoseFileIsGone(ReportListModel &list);

/// The same, and also every row whose file the action reported done (by row
/// id, checked or not by now): an action that said it took a file is
/// believed, even when a look at the path cannot tell that it is gone.
qsizetype removeDoneAndGoneRows(ReportListModel &list, const std::vector<std::uint64_t> &done);
