// Dunmarrow finds files by their size. A map of the code is in ARCHITECTURE.md:
// base/ holds what every floor needs (failures, the services and settings
// interfaces), the engine (engine/) walks folders without any window, the
// result list (results/) holds what it found, actions/ trash and move files,
// settings/ keeps the user's settings file, window/ builds the window and the
// services it talks to the desktop through, and app/ (here) starts it all: the
// command line, the skin, the splash and the rest of the start-up shell.
#include "app/NoDisplayGuard.h"
#include "app/SkinLayer.h"
#include "app/StartArguments.h"
#include "app/WindowStart.h"
#include "base/ApplicationTitle.h"
#include "base/ProcessSetup.h"
#include "base/Version.h"
#include "engine/ReadQueue.h"
#include "settings/IniSettingsStore.h"
#include "window/MainWindow.h"
#include "window/QtPlatformServices.h"

#include <QApplication>
#include <cstdio>
#include <memory>

namespace {
// Writes a text and a line end; false when the stream fails.
bool writeLine(std::FILE *stream, const QByteArray &text)
{
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stream);
    std::fputc('\n', stream);
    return std::fflush(stream) == 0 && !std::ferror(stream);
}
} // namespace

int main(int argc, char **argv)
{
    prepareProcess(ReadQueue::descriptorsWanted);
    QByteArray unknown;
    switch (startRequest(argc, argv, &unknown)) {
    case StartRequest::Help:
        return writeLine(stdout, startUsage()) ? 0 : 1;
    case StartRequest::Version:
        return writeLine(stdout, QByteArray("dunmarrow ") + dunmarrowVersion) ? 0 : 1;
    case StartRequest::UnknownOption:
        writeLine(stderr, "dunmarrow: unknown option \"" + unknown + "\"\n" + startUsage());
        return 2;
    case StartRequest::Window:
        break;
    }
    auto noDisplay = std::make_unique<NoDisplayGuard>();
    QApplication app(argc, argv); // takes its own options (-platform, ...) out of argv
    noDisplay.reset();
    QList<QByteArray> complaints;
    const QList<QByteArray> startFolders = ::startFolders(argc, argv, complaints);
    for (const QByteArray &complaint : complaints)
        writeLine(stderr, "dunmarrow: " + complaint);
    QApplication::setApplicationName(applicationTitle);
    QApplication::setDesktopFileName(QStringLiteral("dunmarrow")); // Wayland finds the icon by it
    QApplication::setQuitOnLastWindowClosed(false); // closing the main window decides

    QtPlatformServices services;
    IniSettingsStore settings(services);
    StyleSheetSkinLayer skin;
    MainWindow window(services, settings);
    window.endProcessOnClose();

    StartEnvironment environment;
    environment.programDir = QCoreApplication::applicationDirPath();
    environment.startFolders = startFolders;
    startWindow(window, services, settings, skin, environment);
    window.show();
    return app.exec();
}
