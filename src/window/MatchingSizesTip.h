#pragma once

#include "window/CriterionControls.h"

#include <QObject>

class CriterionPanel;

/// Tells the user which file sizes the criterion in force matches, exactly and
/// in bytes, as the tool tip of the criterion panel's frame and of the chosen
/// option: "Matches files of 4,609 to 5,631 bytes" for Equal to 5 KB. Follows
/// every change of an option, a unit or a bound.
class MatchingSizesTip final : public QObject
{
    Q_OBJECT
public:
    MatchingSizesTip(const CriterionControls &controls, CriterionPanel &panel, QObject *parent = nullptr);

private:
    void update();

    CriterionControls m_controls;
    CriterionPanel &m_panel;
};
