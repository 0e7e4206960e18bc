// Runs one file operation of the program between two marker calls, so that a
// tracer can count, fail or kill exactly the calls of that operation and none
// of the loader's or Qt's start-up.
//
//   OneFileOperation move SOURCE FOLDER
//   OneFileOperation save PATH CONTENT
//   OneFileOperation settings INI_FILE KEY VALUE
//   OneFileOperation trash PATH DATA_HOME
//
// Exit status: 0 when the operation reported success, 1 when it reported a
// failure (the reason on standard output), 2 for a wrong command line.

#include "FakePlatformServices.h"
#include "actions/FileMover.h"
#include "actions/FreedesktopTrash.h"
#include "actions/MoveReasons.h"
#include "base/FileSave.h"
#include "settings/IniSettingsStore.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

/// Paths that never exist: an access() to them is what the tracer looks for.
constexpr const char *BeginMarker = "/dunmarrow-operation-begins";
constexpr const char *EndMarker = "/dunmarrow-operation-ends";

bool save(const QByteArray &path, const QByteArray &content, QString &reason)
{
    const SystemError error = saveFile(path, content);
    reason = error ? systemReason(error.code) : QString();
    return !error;
}

/// The settings are read before the first marker, as at start-up; only the
/// write of one key is the operation.
int writeSetting(const char *file, const char *key, const char *value)
{
    FakePlatformServices services;
    IniSettingsStore store(services, QFile::decodeName(file));
    const QString name = QString::fromUtf8(key);
    const QString text = QString::fromUtf8(value);
    ::access(BeginMarker, F_OK);
    store.write(name, text);
    ::access(EndMarker, F_OK);
    const QStringList shown = services.messages();
    if (shown.isEmpty())
        return 0;
    std::printf("%s\n", qPrintable(shown.first()));
    return 1;
}

/// The trash with DATA_HOME as the user's data folder; the time zone is read
/// before the operation, as a running program has long read it.
int trash(const char *path, const char *dataHome)
{
    ::setenv("XDG_DATA_HOME", dataHome, 1);
    ::tzset();
    QString reason;
    ::access(BeginMarker, F_OK);
    const bool done = trashFile(QByteArray(path), &reason);
    ::access(EndMarker, F_OK);
    if (!done)
        std::printf("%s\n", qPrintable(reason));
    return done ? 0 : 1;
}

int report(bool done, const QString &reason)
{
    if (!done)
        std::printf("%s\n", qPrintable(reason));
    return done ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray operation = argc > 1 ? argv[1] : "";
    QString reason;
    if (operation == "move" && argc == 4) {
        const QByteArray source = argv[2], folder = argv[3];
        ::access(BeginMarker, F_OK);
        const MoveFailure failure = moveFileInto(source, folder);
        ::access(EndMarker, F_OK);
        return report(!failure, describe(failure));
    }
    if (operation == "save" && argc == 4) {
        const QByteArray path = argv[2], content = argv[3];
        ::access(BeginMarker, F_OK);
        const bool done = save(path, content, reason);
        ::access(EndMarker, F_OK);
        return report(done, reason);
    }
    if (operation == "trash" && argc == 4)
        return trash(argv[2], argv[3]);
    if (operation == "settings" && argc == 5)
        return writeSetting(argv[2], argv[3], argv[4]);
    std::fprintf(stderr,
                 "usage: %s move SOURCE FOLDER | save PATH CONTENT | settings FILE KEY VALUE"
                 " | trash PATH DATA_HOME\n",
                 argv[0]);
    return 2;
}
