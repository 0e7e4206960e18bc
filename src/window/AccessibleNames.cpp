#include "window/AccessibleNames.h"

#include "results/ReportListModel.h"
#include "window/MainWindowLayout.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

namespace {

// The option's caption without the blanks and the "and" that the caption of
// "Between" carries for its second bound box.
QString optionName(const CriterionControls &panel, SizeMode mode)
{
    const QString caption = panel.option(mode)->text().simplified();
    return mode == SizeMode::Between ? caption.section(QLatin1Char(' '), 0, 0) : caption;
}

QString boundName(Bound bound)
{
    switch (bound) {
    case Bound::BetweenLower:
        return QStringLiteral("lower bound");
    case Bound::BetweenUpper:
        return QStringLiteral("upper bound");
    default:
        return QStringLiteral("bound");
    }
}

} // namespace

void nameControlsForScreenReaders(const MainWindowControls &controls)
{
    controls.folderView->setAccessibleName(controls.folderList->headerText(1));
    controls.resultView->setAccessibleName(controls.resultList->headerText(1));
    const CriterionControls &panel = controls.criterion;
    panel.frame->setAccessibleName(panel.frame->title());
    for (SizeMode mode : panelModes)
        panel.option(mode)->setAccessibleName(optionName(panel, mode));
    for (Bound bound : allBounds) {
        const QString name = optionName(panel, ownerOf(bound)) + QLatin1Char(' ') + boundName(bound);
        panel.box(bound)->setAccessibleName(name);
        panel.unit(bound)->setAccessibleName(name + QStringLiteral(" unit"));
    }
    // A push button is named by its caption already, and keeps following it
    // when "Start Finding" turns to "Stop"; a fixed name would not.
}
