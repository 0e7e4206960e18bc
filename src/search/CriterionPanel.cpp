/*
 * Keeps a size criterion in step with the form's four option buttons, five unit combo boxes and
 * five bound text boxes. Each choice or edit writes itself to settings and rebuilds m_criterion,
 * announced by criterionChanged. Choosing an option enables only the boxes it owns. Leaving a
 * bound box checks that it is numeric and keeps the first row's lower bound no greater than its
 * upper. restore() replays saved state with signals blocked and calls the handlers itself, so
 * settings and the criterion follow.
 */
#include "CriterionPanel.h"

#include "BoundValue.h"
#include "shell/Form1.h"
#include "shell/PlatformServices.h"
#include "shell/SettingsStore.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>

namespace {

const QString notNumeric = QStringLiteral("Must be numeric entry.");
const QString title = QStringLiteral("Dunmarrow");

// The option button that owns bound box or unit box n: the first row holds two of each.
int ownerOf(int box)
{
    // Boxes 1 and 2 belong to option 1, and box n from 3 to 5 belongs to option n - 1; for
    // example, box 4 belongs to option 3.
    return box <= 2 ? 1 : box - 1;
}

QString key(const char *control, int n)
{
    // Settings keys are the control name followed by its number, such as Combo3 or Text1.
    return QString::fromLatin1(control) + QString::number(n);
}

} // namespace

CriterionPanel::CriterionPanel(Form1 &form, SettingsStore &settings, PlatformServices &platform, QObject *parent)
    : QObject(parent), m_form(form), m_settings(settings), m_platform(platform)
{
    for (int n = 1; n <= 4; ++n) {
        // Only the button switched on acts, so one choice runs the handler once rather than once
        // more for the button switched off.
        connect(form.option(n), &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                onOptionChosen();
        });
    }
    for (int n = 1; n <= 5; ++n) {
        connect(form.combo(n), &QComboBox::currentIndexChanged, this, [this, n] { onUnitChosen(n); });
        connect(form.text(n), &QLineEdit::textChanged, this, [this, n] { onTextChanged(n); });
    }
    connect(qApp, &QApplication::focusChanged, this, &CriterionPanel::onFocusChanged);
    // Builds the criterion once, so it reflects the form before any signal arrives.
    refreshCriterion();
}

void CriterionPanel::restore(const Saved &saved)
{
    for (int n = 1; n <= 5; ++n) {
        QComboBox *box = m_form.combo(n);
        const int index = saved.comboIndex[n - 1];
        const QSignalBlocker quiet(box);
        // A saved index outside the combo's items falls back to the first item.
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
        // With signals blocked, the handler is called directly to store the index and refresh the
        // criterion.
        onUnitChosen(n);
    }
    for (int n = 1; n <= 5; ++n) {
        const QSignalBlocker quiet(m_form.text(n));
        m_form.text(n)->setText(saved.texts[n - 1]);
        onTextChanged(n);
    }
    const bool anySelected = std::find(saved.options.begin(), saved.options.end(), true) != saved.options.end();
    for (int n = 1; n <= 4; ++n) {
        // When no option was saved as on, option 1 is switched on, so the form never starts with
        // none.
        const bool on = anySelected ? saved.options[n - 1] : n == 1;
        setOption(n, on);
        // onOptionChosen runs for each button switched on, so the enabling and the saved options
        // follow the final state.
        if (on)
            onOptionChosen();
    }
}

void CriterionPanel::onOptionChosen()
{
    applyEnabling();
    writeOptions();
    refreshCriterion();
}

void CriterionPanel::onUnitChosen(int n)
{
    const int index = m_form.combo(n)->currentIndex();
    // An empty combo has index -1, which is not saved.
    if (index >= 0)
        m_settings.write(key("Combo", n), QString::number(index));
    refreshCriterion();
}

void CriterionPanel::onTextChanged(int n)
{
    m_settings.write(key("Text", n), m_form.text(n)->text());
    refreshCriterion();
}

void CriterionPanel::onFocusChanged(QWidget *old, QWidget *now)
{
    // Only a move to another control of this window leaves a box: the focus
    // going to a message box or another application, or coming back from one,
    // does not, and neither does the panel handing the focus back itself.
    if (m_handingFocusBack || !now || now->window() != m_form.window())
        return;
    // boundBoxNumber gives 0 when the focus left anything but a bound text box.
    const int n = boundBoxNumber(old);
    if (n != 0)
        leaveBoundBox(n);
}

void CriterionPanel::leaveBoundBox(int n)
{
    QLineEdit *box = m_form.text(n);
    // A box switched off by another criterion is no bound any more, and could
    // not take the focus back.
    if (!box->isEnabled())
        return;
    if (!isNumericEntry(box->text())) {
        m_platform.messageBox(notNumeric, PlatformServices::Exclamation, title);
        // The flag is held only around setFocus, so later focus moves are checked as usual.
        m_handingFocusBack = true;
        box->setFocus(Qt::OtherFocusReason);
        m_handingFocusBack = false;
        return;
    }
    const QString lower = m_form.text(1)->text();
    const QString upper = m_form.text(2)->text();
    // Leaving the lower box raises the upper one to it, and leaving the upper box lowers the lower
    // one. For example, with lower 10 and upper 5, leaving box 1 sets the upper box to 10.
    if (n == 1 && leadingNumber(upper) < leadingNumber(lower))
        m_form.text(2)->setText(lower);
    else if (n == 2 && leadingNumber(lower) > leadingNumber(upper))
        m_form.text(1)->setText(upper);
}

void CriterionPanel::applyEnabling()
{
    int selected = 0;
    // The loop stops at the first checked button. With none checked, selected stays 0 and every
    // box is disabled, since ownerOf never returns 0.
    for (int n = 1; n <= 4 && selected == 0; ++n) {
        if (m_form.option(n)->isChecked())
            selected = n;
    }
    for (int n = 1; n <= 5; ++n)
        m_form.combo(n)->setEnabled(ownerOf(n) == selected);
    for (int n = 1; n <= 5; ++n)
        m_form.text(n)->setEnabled(ownerOf(n) == selected);
}

void CriterionPanel::writeOptions()
{
    for (int n = 1; n <= 4; ++n) {
        const bool on = m_form.option(n)->isChecked();
        m_settings.write(key("Option", n), on ? QStringLiteral("True") : QStringLiteral("False"));
    }
}

void CriterionPanel::refreshCriterion()
{
    static constexpr SizeMode modes[] = {SizeMode::Between, SizeMode::GreaterThan, SizeMode::LessThan,
                                         SizeMode::EqualTo};
    // The criterion is reset first, so with no option checked it stays the default.
    m_criterion = SizeCriterion{};
    for (int n = 1; n <= 4; ++n) {
        if (!m_form.option(n)->isChecked())
            continue;
        // Option1's boxes are 1 and 2; every later option owns box n + 1.
        const int box = n == 1 ? 1 : n + 1;
        // modes follow the option order: option 2 is GreaterThan, option 4 EqualTo.
        m_criterion.mode = modes[n - 1];
        m_criterion.unitText = m_form.combo(box)->currentText();
        m_criterion.boundText = m_form.text(box)->text();
        if (n == 1)
            m_criterion.upperText = m_form.text(2)->text();
        break;
    }
    emit criterionChanged();
}

void CriterionPanel::setOption(int n, bool on)
{
    QRadioButton *button = m_form.option(n);
    // Blocking signals keeps toggled from running onOptionChosen; restore calls it itself where
    // needed.
    const QSignalBlocker quiet(button);
    if (on) {
        button->setChecked(true);
    } else if (button->isChecked()) {
        // An exclusive button refuses to be switched off alone.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

int CriterionPanel::boundBoxNumber(const QWidget *widget) const
{
    for (int n = 1; n <= 5; ++n) {
        // A null widget, as when the focus came from no widget, gives 0.
        if (widget && widget == m_form.text(n))
            return n;
    }
    return 0;
}
