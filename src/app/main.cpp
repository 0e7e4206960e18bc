// Dunmarrow finds files by their size. A map of the code is in ARCHITECTURE.md:
// base/ holds what every floor needs (failures, the services and settings
// interfaces), the engine (engine/) walks folders without any window, the
// result list (results/) holds what it found, actions/ trash and move files,
// and window/ builds the window, its start-up and the services it talks to the
// desktop through.
#include "base/ProcessSetup.h"
#include "window/IniSettingsStore.h"
#include "window/MainWindow.h"
#include "window/QtPlatformServices.h"
#include "window/SkinLayer.h"

#include <QApplication>

int main(int argc, char **argv)
{
    prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dunmarrow"));
    QApplication::setQuitOnLastWindowClosed(false); // closing the main window decides

    QtPlatformServices services;
    IniSettingsStore settings(services);
    StyleSheetSkinLayer skin;
    MainWindow window(services, settings, skin);
    services.setParentWindow(&window);
    window.endProcessOnClose();

    MainWindow::Environment environment;
    environment.programDir = QCoreApplication::applicationDirPath();
    window.load(environment);
    window.show();
    return app.exec();
}
