#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class MainWindow;
class PlatformServices;
class SettingsStore;
class SkinLayer;

/// What start-up takes from outside besides the services and settings.
struct StartEnvironment
{
    QString programDir;                  ///< where the skin, cursor and splash live
    std::function<double()> random;      ///< the home page draw; empty: seeded from the time
    int splashWaitMs = 4000;
    QList<QByteArray> startFolders;      ///< folders named on the command line, in order
};

/// The start-up sequence before the window is first shown: the skin, the
/// middle of the screen, the hand pointer, the home page draw and the splash,
/// then the window's own loading (columns, unit lists, the stored panel, the
/// folders of the command line).
void startWindow(MainWindow &window, PlatformServices &services, SettingsStore &settings, SkinLayer &skin,
                 const StartEnvironment &environment);
