/*
 * Runs the start-up steps on the window before it is first shown: the skin, centring, the hand
 * cursor, the home page draw and the splash. The window then loads the command-line folders.
 */
#include "app/WindowStart.h"

#include "app/ApplySkin.h"
#include "app/HandCursor.h"
#include "app/HomePage.h"
#include "window/MainWindow.h"
#include "app/Splash.h"
#include "app/WindowPlacement.h"

void startWindow(MainWindow &window, PlatformServices &services, SettingsStore &settings, SkinLayer &skin,
                 const StartEnvironment &environment)
{
    ApplySkin(window, environment.programDir, skin);
    CenterOnScreen(window);
    if (const std::optional<QCursor> hand = HandCursor::loadBeside(environment.programDir))
        window.setMouseIcon(*hand);
    MaybeOpenHomePage(services, environment.random ? environment.random
                                                   : std::function<double()>(HomePage::timeSeededRandom));
    // SplashShow runs its own event loop for the wait and hides the splash before returning, so
    // the window's load starts only after the splash is gone.
    Splash splash(settings, &window);
    splash.SplashShow(environment.programDir, std::chrono::milliseconds(environment.splashWaitMs));
    window.load(environment.startFolders);
}
