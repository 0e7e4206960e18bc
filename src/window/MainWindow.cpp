/*
 * Builds the main window's behaviour on top of its layout. The constructor lets the layout create
 * every control, installs the pointer rule, screen-reader names and a Return-key filter, then
 * builds Parts, whose helpers each take the lists, views and buttons they act on. Button clicks
 * are then connected to those helpers. load runs the rest of start-up afterwards: columns, unit
 * lists, the stored panel, then the start folders.
 */
#include "window/MainWindow.h"

#include "base/PlatformServices.h"
#include "results/ReportListModel.h"
#include "window/AccessibleNames.h"
#include "window/CloseEndsProgram.h"
#include "window/CriterionPanel.h"
#include "window/EventPump.h"
#include "window/FileActionControl.h"
#include "window/FolderListControl.h"
#include "window/HelpControl.h"
#include "window/MatchingSizesTip.h"
#include "window/PointerRule.h"
#include "window/ProgressHeader.h"
#include "window/ResultExportControl.h"
#include "window/ResultListControl.h"
#include "window/ResultRowActions.h"
#include "window/ReturnPressesButton.h"
#include "window/RunControl.h"
#include "window/StoredSettings.h"
#include "window/WindowContext.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

/// Everything the window works with besides its controls, in the order it must
/// be built; each handler is handed the lists, views and buttons it acts on.
struct MainWindow::Parts
{
    // Members are built in declaration order, not the order listed here. Here the two agree:
    // progress exists before the pump's callback uses it, pump before context, and panel before
    // sizesTip and run. Reordering the fields would hand a helper a member that is not yet built.
    Parts(MainWindow &window, PlatformServices &services, SettingsStore &settings)
        : services(services), settings(settings),
          progress(window.folderList()),
          pump([this, &window] {
              // Each pump callback calls the result list's flush first, then the progress header's
              // apply.
              window.resultList().flush();
              progress.apply();
          }),
          context{services, pump, window.m_pointer},
          panel(window.criterion(), settings, services),
          sizesTip(window.criterion(), panel),
          run(context, *window.startButton(), window.folderList(), window.resultList(), panel, progress),
          folders(context, window.folderList(), *window.folderView()),
          results(context, window.resultList()),
          rowActions(services, window.resultList(), *window.resultView()),
          exports(context, window.resultList(), window),
          actions(context, window.resultList(), *window.resultView())
    {
    }

    // Only references are held, so the services and settings passed to the window must outlive it.
    PlatformServices &services;
    SettingsStore &settings;
    ProgressHeader progress;
    EventPump pump;
    WindowContext context;
    CriterionPanel panel;
    MatchingSizesTip sizesTip;
    RunControl run;
    FolderListControl folders;
    ResultListControl results;
    ResultRowActions rowActions;
    ResultExportControl exports;
    FileActionControl actions;
};

MainWindow::MainWindow(PlatformServices &services, SettingsStore &settings)
    : m_layout(*this), m_pointer(*this, services)
{
    services.setParentWindow(this); // dialogs open over this window and belong to it
    watchPointer();
    nameControlsForScreenReaders(controls());
    // One filter, owned by the window, is shared by every button.
    auto *returnKey = new ReturnPressesButton(this);
    for (QPushButton *button : buttons().all())
        button->installEventFilter(returnKey);
    // Parts needs the controls from m_layout and the already built m_pointer. connectButtons must
    // come after this line because its handlers capture Parts.
    m_parts = std::make_unique<Parts>(*this, services, settings);
    connectButtons();
}

MainWindow::~MainWindow() = default;

CriterionPanel &MainWindow::criterionPanel()
{
    return m_parts->panel;
}

EventPump &MainWindow::pump()
{
    return m_parts->pump;
}

bool MainWindow::stopFlag() const
{
    return m_parts->run.stopFlag();
}

// The filter is parented to the window, so it is freed along with it.
void MainWindow::endProcessOnClose()
{
    installEventFilter(new CloseEndsProgram(this));
}

void MainWindow::connectButtons()
{
    Parts &p = *m_parts;
    // Each handler captures Parts by reference. m_parts is set once in the constructor and never
    // replaced, so the reference stays valid.
    const auto on = [this](QPushButton *button, auto handler) {
        QObject::connect(button, &QPushButton::clicked, this, handler);
    };
    const WindowButtons &b = buttons();
    on(b.start, [&p] { p.run.startClicked(); });
    on(b.save, [&p] { p.exports.saveClicked(); });
    on(b.addFolder, [&p] { p.folders.addFolderClicked(); });
    on(b.copy, [&p] { p.exports.copyClicked(); });
    on(b.help, [&p] { helpClicked(p.services); });
    on(b.clear, [&p] { p.results.clearClicked(); });
    on(b.move, [&p] { p.actions.moveClicked(); });
    on(b.trash, [&p] { p.actions.trashClicked(); });
    on(b.clearNotContaining, [&p] { p.results.clearNotContainingClicked(); });
    on(b.clearContaining, [&p] { p.results.clearContainingClicked(); });
}

// fillUnitLists must run before restorePanel, because the stored unit indexes select entries in
// boxes that would otherwise still be empty. Folders are added last, once the panel is in place.
void MainWindow::load(const QList<QByteArray> &startFolders)
{
    setWindowTitle(applicationTitle);
    setWindowIcon(MainWindowLayout::applicationIcon());
    createColumns();
    fillUnitLists();
    restorePanel();
    m_parts->folders.addFolders(startFolders);
}

// Gathers every stored unit index, bound text and option into one Saved, so that the panel
// receives the whole stored state in a single restore call.
void MainWindow::restorePanel()
{
    Parts &p = *m_parts;
    CriterionPanel::Saved saved;
    for (Bound bound : allBounds)
        saved.unitIndex[std::size_t(bound)] = StoredSettings::unitIndex(p.settings, bound);
    for (Bound bound : allBounds)
        saved.texts[std::size_t(bound)] = StoredSettings::boundText(p.settings, bound);
    // saved.options is indexed by each mode's position in panelModes, not by the mode's value.
    for (std::size_t i = 0; i < panelModes.size(); ++i)
        saved.options[i] = StoredSettings::optionSelected(p.settings, panelModes[i]);
    p.panel.restore(saved);
}

// The window, the panel frame, both list viewports and every bound box count as background. The
// start button is given an area of its own, separate from the other buttons. The option buttons
// and unit boxes are shielded rather than watched.
void MainWindow::watchPointer()
{
    auto *rule = new PointerRule(m_pointer, this);
    rule->watch(this, PointerRule::Area::Background);
    rule->watch(criterionFrame(), PointerRule::Area::Background);
    rule->watch(folderView()->viewport(), PointerRule::Area::Background);
    rule->watch(resultView()->viewport(), PointerRule::Area::Background);
    for (QLineEdit *box : criterion().boxes)
        rule->watch(box, PointerRule::Area::Background);
    for (QPushButton *button : buttons().all())
        rule->watch(button, button == startButton() ? PointerRule::Area::StartButton
                                              : PointerRule::Area::Button);
    for (QRadioButton *o : criterion().options)
        rule->shield(o);
    for (QComboBox *c : criterion().units)
        rule->shield(c);
}
