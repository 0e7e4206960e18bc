#include "window/MainWindow.h"

#include "results/ReportListModel.h"
#include "window/ApplySkin.h"
#include "window/CloseEndsProgram.h"
#include "window/CriterionPanel.h"
#include "window/EventPump.h"
#include "window/FileActionControl.h"
#include "window/FolderListControl.h"
#include "window/Form1.h"
#include "window/HandCursor.h"
#include "window/HelpControl.h"
#include "window/HomePage.h"
#include "window/ProgressHeader.h"
#include "window/ResultExportControl.h"
#include "window/ResultListControl.h"
#include "window/RunControl.h"
#include "window/Splash.h"
#include "window/StoredSettings.h"
#include "window/WindowContext.h"
#include "window/WindowPlacement.h"

#include <QPushButton>

/// Everything the window owns, in the order it must be built.
struct MainWindow::Parts
{
    Parts(PlatformServices &services, SettingsStore &settings, SkinLayer &skin)
        : services(services), settings(settings), skin(skin), form(services),
          progress(form.folderList()),
          pump([this] {
              form.resultList().flush();
              progress.apply();
          }),
          context{form, services, pump}, panel(form.criterion(), settings, services),
          run(context, panel, progress), folders(context), results(context), exports(context),
          actions(context)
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
    RunControl run;
    FolderListControl folders;
    ResultListControl results;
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
    const auto on = [&p](QPushButton *button, auto handler) {
        QObject::connect(button, &QPushButton::clicked, &p.form, handler);
    };
    const WindowButtons &b = p.form.buttons();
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

void MainWindow::Form_Load(const Environment &environment)
{
    Parts &p = *m_parts;
    ApplySkin(p.form, environment.programDir, p.skin);
    CenterOnScreen(p.form);
    p.form.setWindowTitle(applicationTitle);
    p.form.setWindowIcon(Form1::applicationIcon());
    if (const std::optional<QCursor> hand = HandCursor::loadBeside(environment.programDir))
        p.form.setMouseIcon(*hand);
    MaybeOpenHomePage(p.services, environment.random ? environment.random
                                                     : std::function<double()>(HomePage::timeSeededRandom));
    Splash splash(p.settings);
    splash.SplashShow(environment.programDir, std::chrono::milliseconds(environment.splashWaitMs));
    p.form.createColumns();
    p.form.fillUnitLists();
    restorePanel();
}

void MainWindow::restorePanel()
{
    Parts &p = *m_parts;
    CriterionPanel::Saved saved;
    for (Bound bound : allBounds)
        saved.unitIndex[std::size_t(bound)] = StoredSettings::unitIndex(p.settings, bound);
    for (Bound bound : allBounds)
        saved.texts[std::size_t(bound)] = StoredSettings::boundText(p.settings, bound);
    for (std::size_t i = 0; i < panelModes.size(); ++i)
        saved.options[i] = StoredSettings::optionSelected(p.settings, panelModes[i]);
    p.panel.restore(saved);
}
