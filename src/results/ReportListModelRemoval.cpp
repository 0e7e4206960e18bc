// Removing many rows at once, and reclaiming the bytes of removed rows.
#include "results/ReportListModel.h"

#include "base/Failure.h"

namespace {
// Below this much garbage a compaction is not worth its copy.
constexpr std::uint64_t MinGarbageToCompact = 64 * 1024;
}

// Flushing first makes m_published equal count(), so the removal notice below covers every row and
// the views never hear of a row they were never told about.
void ReportListModel::removePositions(const std::vector<qsizetype> &risingPositions)
{
    flush();
    if (risingPositions.empty())
        return;
    qsizetype previous = 0;
    for (const qsizetype position : risingPositions) {
        // rowAt throws Failure for a position outside 1..count(). Every position is checked before
        // beginRemoveRows, so a bad list changes nothing.
        rowAt(position);
        if (position <= previous)
            throw Failure(QStringLiteral("List positions to remove do not rise: %1 after %2")
                              .arg(position).arg(previous));
        previous = position;
    }
    const qsizetype first = risingPositions.front();
    // The positions form one run exactly when their span equals their number. For 3,4,5: 5 - 3 + 1
    // == 3, so there is one removal notice. For 3,5: 3 != 2, so the views are reset instead.
    const bool contiguous = previous - first + 1 == qsizetype(risingPositions.size());
    if (contiguous)
        beginRemoveRows({}, int(first - 1), int(previous - 1));
    else
        beginResetModel();

    std::uint64_t removedBytes = 0;
    // Rows before the first removed position stay where they are, so the compaction starts there.
    // kept is the write index, i the read index and next the next position to drop; it is compared
    // with i + 1 because positions are 1-based.
    std::size_t kept = std::size_t(first - 1);
    auto next = risingPositions.begin();
    for (std::size_t i = kept; i < m_rows.size(); ++i) {
        if (next != risingPositions.end() && qsizetype(i + 1) == *next) {
            // The removed row's bytes remain in m_text as garbage until dropGarbage reclaims them.
            removedBytes += m_rows[i].length;
            ++next;
        } else {
            m_rows[kept++] = m_rows[i];
        }
    }
    m_rows.resize(kept);
    m_published = count();
    dropGarbage(removedBytes);

    if (contiguous)
        endRemoveRows();
    else
        endResetModel();
}

void ReportListModel::dropGarbage(std::uint64_t bytes)
{
    m_garbage += bytes;
    if (m_rows.empty()) {
        m_text.clear();
        m_garbage = 0;
    } else if (m_garbage >= MinGarbageToCompact && m_garbage > m_text.size() / 2) {
        compact();
    }
}

// Copies the live rows' bytes into fresh storage; positions and ids stay.
void ReportListModel::compact()
{
    TextStore fresh;
    for (Row &row : m_rows)
        row.ref = fresh.append(m_text.view(row.ref, row.length));
    m_text = std::move(fresh);
    m_garbage = 0;
    // The row vector is shrunk only when its capacity exceeds twice its rows plus 1024, so a small
    // surplus is kept.
    if (m_rows.capacity() > 2 * m_rows.size() + 1024)
        m_rows.shrink_to_fit();
}
