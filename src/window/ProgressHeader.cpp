/*
 * Keeps only the latest progress text and writes it into header column 1 of the folder list when
 * apply() runs. Each showProgress() call overwrites text not yet shown.
 */
#include "window/ProgressHeader.h"

#include "results/ReportListModel.h"

ProgressHeader::ProgressHeader(ReportListModel &folderList)
    : m_folderList(folderList)
{
}

void ProgressHeader::showProgress(const QString &text)
{
    m_pending = text;
    m_hasPending = true;
}

void ProgressHeader::apply()
{
    if (!m_hasPending)
        return;
    m_hasPending = false;
    m_folderList.setHeaderText(1, m_pending);
}

void ProgressHeader::setHeader(const QString &text)
{
    m_hasPending = false;
    m_folderList.setHeaderText(1, text);
}
