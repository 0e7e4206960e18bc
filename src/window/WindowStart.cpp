/*
 * Runs the window's start-up in order: skin, centring, a pointer icon from the program folder, the
 * home-page step, the splash with its configured wait, and then loading the start folders.
 */
#include "window/WindowStart.h"

#include "window/ApplySkin.h"
#include "window/HandCursor.h"
#include "window/HomePage.h"
#include "window/MainWindow.h"
#include "window/Splash.h"
#include "window/WindowPlacement.h"

void startWindow(MainWindow &window, PlatformServices &services, SettingsStore &settings, SkinLayer &skin,
                 const StartEnvironment &environment)
{
    ApplySkin(window, environment.programDir, skin);
    CenterOnScreen(window);
    if (const std::optional<QCursor> hand = HandCursor::loadBeside(environment.programDir))
        window.setMouseIcon(*hand);
    // Without a random source in the environment, HomePage::timeSeededRandom is used.
    MaybeOpenHomePage(services, environment.random ? environment.random
                                                   : std::function<double()>(HomePage::timeSeededRandom));
    Splash splash(settings);
    splash.SplashShow(environment.programDir, std::chrono::milliseconds(environment.splashWaitMs));
    window.load(environment.startFolders);
}
