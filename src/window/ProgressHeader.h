#pragma once

#include "engine/SearchPorts.h"

#include <QString>

class ReportListModel;

/// The folder list's column header as the search's progress line. The walk
/// enters folders far faster than a screen repaints, so the text is kept and
/// handed to the header when the window next gets to paint (apply()).
class ProgressHeader final : public ProgressLine
{
public:
    explicit ProgressHeader(ReportListModel &folderList);

    void showProgress(const QString &text) override;
    /// Puts the latest progress text into the header, if there is a new one.
    void apply();
    /// Sets the header at once and drops any progress text not yet shown.
    void setHeader(const QString &text);

private:
    ReportListModel &m_folderList;
    QString m_pending;
    bool m_hasPending = false;
};
