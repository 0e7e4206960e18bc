#include "AccessibleNames.h"

#include "Form1.h"
#include "results/ReportListModel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

namespace {

// The option's caption without the blanks and the "and" that Option1's caption
// carries for its second bound box.
QString optionName(const Form1 &form, int n)
{
    const QString caption = form.option(n)->text().simplified();
    return n == 1 ? caption.section(QLatin1Char(' '), 0, 0) : caption;
}

void nameBox(const Form1 &form, int box, const QString &option, const QString &bound)
{
    form.text(box)->setAccessibleName(option + QLatin1Char(' ') + bound);
    form.combo(box)->setAccessibleName(option + QLatin1Char(' ') + bound + QStringLiteral(" unit"));
}

} // namespace

void nameControlsForScreenReaders(Form1 &form)
{
    form.listView1()->setAccessibleName(form.folderList().headerText(1));
    form.listView2()->setAccessibleName(form.resultList().headerText(1));
    form.frame1()->setAccessibleName(form.frame1()->title());
    for (int n = 1; n <= 4; ++n)
        form.option(n)->setAccessibleName(optionName(form, n));
    nameBox(form, 1, optionName(form, 1), QStringLiteral("lower bound"));
    nameBox(form, 2, optionName(form, 1), QStringLiteral("upper bound"));
    for (int box = 3; box <= 5; ++box)
        nameBox(form, box, optionName(form, box - 1), QStringLiteral("bound"));
    // A push button is named by its caption already, and keeps following it
    // when "Start Finding" turns to "Stop"; a fixed name would not.
}
