/*
 * Assembles the main window from its parts and runs its start-up. Parts holds the form and every
 * control object by value, so declaration order fixes construction and, reversed, destruction.
 * Most controls reach the form, services and event pump through one shared WindowContext. The
 * constructor wires each push button to its handler; Form_Load then skins, places and fills the
 * form and restores the criterion panel from the stored settings.
 */
#include "shell/MainWindow.h"

#include "actions/FileActionControl.h"
#include "help/HelpControl.h"
#include "results/ReportListModel.h"
#include "results/ResultExportControl.h"
#include "results/ResultListControl.h"
#include "results/ResultRowActions.h"
#include "search/CriterionPanel.h"
#include "search/FolderListControl.h"
#include "search/MatchingSizesTip.h"
#include "search/ProgressHeader.h"
#include "search/RunControl.h"
#include "shell/ApplySkin.h"
#include "shell/CloseEndsProgram.h"
#include "shell/EventPump.h"
#include "shell/Form1.h"
#include "shell/HandCursor.h"
#include "shell/HomePage.h"
#include "shell/Splash.h"
#include "shell/StoredSettings.h"
#include "shell/WindowContext.h"
#include "shell/WindowPlacement.h"

#include <QPushButton>

/// Everything the window owns, in the order it must be built.
struct MainWindow::Parts
{
    // Members are built in declaration order, which this list repeats: progress needs the form's
    // folder list, the pump captures form and progress, and context, panel and the controls need
    // what comes before them.
    Parts(PlatformServices &services, SettingsStore &settings, SkinLayer &skin)
        : services(services), settings(settings), skin(skin), form(services),
          progress(form.folderList()),
          pump([this] {
              form.resultList().flush();
              progress.apply();
          }),
          context{form, services, pump}, panel(form, settings, services), sizesTip(form, panel),
          run(context, panel, progress), folders(context), results(context), rowActions(context),
          exports(context), actions(context)
    {
    }

    PlatformServices &services;
    SettingsStore &settings;
    SkinLayer &skin;
    Form1 form;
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

MainWindow::MainWindow(PlatformServices &services, SettingsStore &settings, SkinLayer &skin)
    : m_parts(std::make_unique<Parts>(services, settings, skin))
{
    connectButtons();
}

MainWindow::~MainWindow() = default;

Form1 &MainWindow::form()
{
    return m_parts->form;
}

EventPump &MainWindow::pump()
{
    return m_parts->pump;
}

bool MainWindow::stopFlag() const
{
    return m_parts->run.stopFlag();
}

void MainWindow::endProcessOnClose()
{
    m_parts->form.installEventFilter(new CloseEndsProgram(&m_parts->form));
}

void MainWindow::connectButtons()
{
    Parts &p = *m_parts;
    // The form is the connection's context object, so the connections end with it; every number
    // used here must have a button in Form1.
    const auto on = [&p](int button, auto handler) {
        QObject::connect(p.form.pushButton(button), &QPushButton::clicked, &p.form, handler);
    };
    on(1, [&p] { p.run.PushButton1_Click(); });
    on(2, [&p] { p.exports.PushButton2_Click(); });
    on(3, [&p] { p.folders.PushButton3_Click(); });
    on(4, [&p] { p.exports.PushButton4_Click(); });
    on(5, [&p] { PushButton5_Click(p.services); });
    on(6, [&p] { p.results.PushButton6_Click(); });
    on(8, [&p] { p.actions.PushButton8_Click(); });
    on(10, [&p] { p.actions.PushButton10_Click(); });
    on(11, [&p] { p.results.PushButton11_Click(); });
    on(17, [&p] { p.results.PushButton17_Click(); });
}

void MainWindow::Form_Load(const Environment &environment)
{
    Parts &p = *m_parts;
    ApplySkin(p.form, environment.programDir, p.skin);
    CenterOnScreen(p.form);
    p.form.setWindowTitle(applicationTitle);
    p.form.setWindowIcon(Form1::applicationIcon());
    if (const std::optional<QCursor> hand = HandCursor::loadBeside(environment.programDir))
        p.form.setMouseIcon(*hand);
    // An injected random source takes precedence over the time-seeded one.
    MaybeOpenHomePage(p.services, environment.random ? environment.random
                                                     : std::function<double()>(HomePage::timeSeededRandom));
    Splash splash(p.settings);
    splash.SplashShow(environment.programDir, std::chrono::milliseconds(environment.splashWaitMs));
    // Columns and unit lists are set after the splash; fillUnitLists must run before restorePanel
    // so that the stored unit indexes have items to select.
    p.form.createColumns();
    p.form.fillUnitLists();
    restorePanel();
    // Start folders are added last, once the panel is restored.
    p.folders.addFolders(environment.startFolders);
}

void MainWindow::restorePanel()
{
    Parts &p = *m_parts;
    CriterionPanel::Saved saved;
    // Box and option numbers are 1-based; the Saved arrays are 0-based.
    for (int box = 1; box <= 5; ++box)
        saved.comboIndex[box - 1] = StoredSettings::unitIndex(p.settings, box);
    for (int box = 1; box <= 5; ++box)
        saved.texts[box - 1] = StoredSettings::boundText(p.settings, box);
    for (int option = 1; option <= 4; ++option)
        saved.options[option - 1] = StoredSettings::optionSelected(p.settings, option);
    p.panel.restore(saved);
}
