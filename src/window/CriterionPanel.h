#pragma once

#include "engine/SearchPorts.h"
#include "window/CriterionControls.h"

#include <QObject>
#include <QString>
#include <array>
#include <optional>

class PlatformServices;
class SettingsStore;
class QWidget;

/// The size criterion panel of the main window: keeps the enabled boxes in step
/// with the chosen criterion, writes every change to the settings at once,
/// checks a bound when the user leaves its box, and serves the criterion to
/// the search.
class CriterionPanel final : public QObject, public CriterionSource
{
    Q_OBJECT
public:
    CriterionPanel(const CriterionControls &controls, SettingsStore &settings, PlatformServices &platform,
                   QObject *parent = nullptr);

    /// The values start-up restores, in the order it reads them.
    struct Saved
    {
        std::array<int, 5> unitIndex{};   ///< in the order of allBounds
        std::array<QString, 5> texts;     ///< in the order of allBounds
        std::array<bool, 4> options{};    ///< in the order of panelModes
    };

    /// Sets every restored value through the panel's own handlers, also where
    /// the control already shows it, so afterwards the enabled boxes follow the
    /// criterion and the store holds every value. An index outside the unit
    /// list selects "Bytes"; no option on (only a damaged store says so)
    /// selects "Between", as on a first start.
    void restore(const Saved &saved);

    /// The criterion in force, kept up to date by the change events (cheap:
    /// the search asks once for every file).
    const SizeCriterion &criterion() override { return m_criterion; }

signals:
    /// The criterion in force may have changed: an option, a unit or a bound did.
    void criterionChanged();

private:
    void onOptionChosen();
    void onUnitChosen(Bound bound);
    void onTextChanged(Bound bound);
    void onFocusChanged(QWidget *old, QWidget *now);
    void leaveBoundBox(Bound bound);
    void applyEnabling();
    void writeOptions();
    void refreshCriterion();
    void setOption(SizeMode mode, bool on);
    std::optional<Bound> boundOfBox(const QWidget *widget) const;

    CriterionControls m_controls;
    SettingsStore &m_settings;
    PlatformServices &m_platform;
    SizeCriterion m_criterion;
    bool m_handingFocusBack = false;
};
