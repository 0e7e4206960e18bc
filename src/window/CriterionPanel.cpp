/*
 * Keeps the size criterion panel's enabled boxes, stored settings and served criterion in step
 * with its controls. The constructor wires every option, unit box and bound box to handlers that
 * write the changed value to the settings store and then rebuild the cached criterion, which emits
 * criterionChanged. restore feeds saved values through those same handlers with the controls'
 * signals blocked, so each handler runs exactly once per value. Leaving a bound box for another
 * control of this window checks it for a numeric entry and keeps the two "Between" bounds in
 * order.
 */
#include "window/CriterionPanel.h"

#include "base/ApplicationTitle.h"
#include "base/PlatformServices.h"
#include "base/SettingsStore.h"
#include "engine/BoundValue.h"
#include "window/StoredSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>

namespace {

// Shown when a bound box is left holding text that isNumericEntry rejects.
const QString notNumeric = QStringLiteral("Must be numeric entry.");

std::size_t indexOf(Bound bound)
{
    return std::size_t(bound);
}

} // namespace

CriterionPanel::CriterionPanel(const CriterionControls &controls, SettingsStore &settings,
                               PlatformServices &platform, QObject *parent)
    : QObject(parent), m_controls(controls), m_settings(settings), m_platform(platform)
{
    for (SizeMode mode : panelModes) {
        // Only the button turning on is handled; the one an exclusive group switches off also
        // emits toggled, with false, so each choice runs onOptionChosen once.
        connect(controls.option(mode), &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                onOptionChosen();
        });
    }
    for (Bound bound : allBounds) {
        connect(controls.unit(bound), &QComboBox::currentIndexChanged, this, [this, bound] { onUnitChosen(bound); });
        connect(controls.box(bound), &QLineEdit::textChanged, this, [this, bound] { onTextChanged(bound); });
    }
    // focusChanged is application-wide; onFocusChanged narrows it to this window.
    connect(qApp, &QApplication::focusChanged, this, &CriterionPanel::onFocusChanged);
    // Builds the criterion once so criterion() answers before restore runs.
    refreshCriterion();
}

void CriterionPanel::restore(const Saved &saved)
{
    for (Bound bound : allBounds) {
        QComboBox *box = m_controls.unit(bound);
        const int index = saved.unitIndex[indexOf(bound)];
        const QSignalBlocker quiet(box);
        // An out-of-range index falls back to 0: a saved 7 with four units selects entry 0. With
        // signals blocked, the handler is called directly so it runs even when the index does not
        // change.
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
        onUnitChosen(bound);
    }
    for (Bound bound : allBounds) {
        const QSignalBlocker quiet(m_controls.box(bound));
        m_controls.box(bound)->setText(saved.texts[indexOf(bound)]);
        onTextChanged(bound);
    }
    // All false can only come from a damaged store.
    const bool anySelected = std::find(saved.options.begin(), saved.options.end(), true) != saved.options.end();
    for (std::size_t i = 0; i < panelModes.size(); ++i) {
        // Saved options all false: only "Between" is switched on.
        const bool on = anySelected ? saved.options[i] : panelModes[i] == SizeMode::Between;
        setOption(panelModes[i], on);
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

void CriterionPanel::onUnitChosen(Bound bound)
{
    const int index = m_controls.unit(bound)->currentIndex();
    // currentIndex is -1 for an empty unit box; nothing is written then.
    if (index >= 0)
        m_settings.write(StoredSettings::unitKey(bound), QString::number(index));
    refreshCriterion();
}

void CriterionPanel::onTextChanged(Bound bound)
{
    m_settings.write(StoredSettings::boundKey(bound), m_controls.box(bound)->text());
    refreshCriterion();
}

void CriterionPanel::onFocusChanged(QWidget *old, QWidget *now)
{
    // Only a move to another control of this window leaves a box: the focus
    // going to a message box or another application, or coming back from one,
    // does not, and neither does the panel handing the focus back itself.
    if (m_handingFocusBack || !now || now->window() != m_controls.frame->window())
        return;
    // old is the widget losing focus; only a bound box is checked.
    if (const std::optional<Bound> bound = boundOfBox(old))
        leaveBoundBox(*bound);
}

void CriterionPanel::leaveBoundBox(Bound bound)
{
    QLineEdit *box = m_controls.box(bound);
    // A box switched off by another criterion is no bound any more, and could
    // not take the focus back.
    if (!box->isEnabled())
        return;
    if (!isNumericEntry(box->text())) {
        m_platform.messageBox(notNumeric, PlatformServices::Exclamation, applicationTitle);
        // The flag tells onFocusChanged that the move this causes is the panel's own, so it does
        // not check the box being left.
        m_handingFocusBack = true;
        box->setFocus(Qt::OtherFocusReason);
        m_handingFocusBack = false;
        return;
    }
    QLineEdit *lowerBox = m_controls.box(Bound::BetweenLower);
    QLineEdit *upperBox = m_controls.box(Bound::BetweenUpper);
    const QString lower = lowerBox->text();
    const QString upper = upperBox->text();
    // For example, leaving the lower box with "10" while the upper holds "5" sets the upper to
    // "10"; the setText fires textChanged, so the new value is stored too.
    if (bound == Bound::BetweenLower && leadingNumber(upper) < leadingNumber(lower))
        upperBox->setText(lower);
    else if (bound == Bound::BetweenUpper && leadingNumber(lower) > leadingNumber(upper))
        lowerBox->setText(upper);
}

void CriterionPanel::applyEnabling()
{
    // With no option checked, selected stays None and every box and unit box is disabled.
    SizeMode selected = SizeMode::None;
    for (SizeMode mode : panelModes) {
        if (m_controls.option(mode)->isChecked()) {
            selected = mode;
            break;
        }
    }
    for (Bound bound : allBounds)
        m_controls.unit(bound)->setEnabled(ownerOf(bound) == selected);
    for (Bound bound : allBounds)
        m_controls.box(bound)->setEnabled(ownerOf(bound) == selected);
}

void CriterionPanel::writeOptions()
{
    for (SizeMode mode : panelModes) {
        const bool on = m_controls.option(mode)->isChecked();
        m_settings.write(StoredSettings::optionKey(mode), on ? QStringLiteral("True") : QStringLiteral("False"));
    }
}

void CriterionPanel::refreshCriterion()
{
    // Reset first, so with no option checked the criterion's mode is None.
    m_criterion = SizeCriterion{};
    for (SizeMode mode : panelModes) {
        if (!m_controls.option(mode)->isChecked())
            continue;
        // For "Between" the unit is read from the lower bound's unit box only.
        const Bound bound = firstBoundOf(mode);
        m_criterion.mode = mode;
        m_criterion.unitText = m_controls.unit(bound)->currentText();
        m_criterion.boundText = m_controls.box(bound)->text();
        if (mode == SizeMode::Between)
            m_criterion.upperText = m_controls.box(Bound::BetweenUpper)->text();
        break;
    }
    emit criterionChanged();
}

void CriterionPanel::setOption(SizeMode mode, bool on)
{
    QRadioButton *button = m_controls.option(mode);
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

std::optional<Bound> CriterionPanel::boundOfBox(const QWidget *widget) const
{
    for (Bound bound : allBounds) {
        // A null widget never matches, so a focus arriving from nowhere checks no box.
        if (widget && widget == m_controls.box(bound))
            return bound;
    }
    return std::nullopt;
}
