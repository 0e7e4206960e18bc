#include "app/StartArguments.h"

#include "engine/FolderPath.h"
#include "window/WorkerCall.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray currentFolder()
{
    QByteArray buffer(4096, '\0');
    while (!::getcwd(buffer.data(), std::size_t(buffer.size()))) {
        if (errno != ERANGE)
            return QByteArrayLiteral("/");
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.constData());
}

// Absolute, without "." parts and doubled "/". A ".." stays: resolving it by
// the text alone could name another folder than the one behind a symlink.
QByteArray absoluteFolder(const QByteArray &argument)
{
    const QByteArray full = argument.startsWith('/') ? argument : currentFolder() + '/' + argument;
    QByteArray out;
    for (const QByteArray &part : full.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        out += '/' + part;
    }
    return out.isEmpty() ? QByteArrayLiteral("/") : normalizeFolderPath(out);
}

// Why an argument cannot be added; empty when it is a folder. Asked on a
// worker thread: a folder on a share that stopped answering would hold the
// start until the share answers. What is not told within a second is taken
// as a folder, and the search says so if it cannot be opened.
QByteArray notAFolderBecause(const QByteArray &path)
{
    constexpr int answerWaitMs = 1000;
    // What the call uses lives in it: it may end after this frame, or never.
    auto reason = std::make_shared<QByteArray>();
    const WorkerCall call([path, reason] {
        struct stat status;
        if (::stat(path.constData(), &status) != 0)
            *reason = std::strerror(errno);
        else if (!S_ISDIR(status.st_mode))
            *reason = QByteArrayLiteral("not a folder");
    });
    return call.waitDone(answerWaitMs) ? *reason : QByteArray();
}

// The options QApplication takes for itself (-platform xcb, --style=Fusion,
// ...): those with a value, then those without. Qt reads "--x" as "-x".
constexpr const char *qtValueOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                          "qwindowgeometry", "qwindowicon", "qwindowtitle", "style",
                                          "stylesheet", "session", "display", "name", "title", "geometry"};
constexpr const char *qtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// How many arguments a Qt option takes up (1 or 2); 0 when Qt does not know it.
int qtOptionLength(const QByteArray &argument, bool valueFollows)
{
    QByteArray name = argument.mid(argument.startsWith("--") ? 2 : 1);
    const bool valueAttached = name.contains('=');
    name = name.left(name.indexOf('=') < 0 ? name.size() : name.indexOf('='));
    for (const char *option : qtValueOptions) {
        if (name == option)
            return valueAttached || !valueFollows ? 1 : 2;
    }
    for (const char *option : qtFlagOptions) {
        if (name == option && !valueAttached)
            return 1;
    }
    return 0;
}

} // namespace

StartRequest startRequest(int argc, char **argv, QByteArray *unknown)
{
    for (int index = 1; index < argc && std::strcmp(argv[index], "--") != 0;) {
        const QByteArray argument(argv[index]);
        if (argument == "-h" || argument == "--help")
            return StartRequest::Help;
        if (argument == "--version")
            return StartRequest::Version;
        if (argument.size() < 2 || !argument.startsWith('-')) { // a folder, "-" among them
            ++index;
            continue;
        }
        const int length = qtOptionLength(argument, index + 1 < argc);
        if (length == 0) {
            if (unknown)
                *unknown = argument;
            return StartRequest::UnknownOption;
        }
        index += length;
    }
    return StartRequest::Window;
}

QByteArray startUsage()
{
    return QByteArrayLiteral("usage: dunmarrow [FOLDER...]\n"
                             "       dunmarrow -h | --help | --version\n"
                             "Opens the window with the named folders in its folder list.\n"
                             "A folder whose name starts with \"-\" follows a \"--\".");
}

QList<QByteArray> startFolders(int argc, char **argv, QList<QByteArray> &complaints)
{
    QList<QByteArray> folders;
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const QByteArray argument(argv[index]);
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        const QByteArray reason = argument.isEmpty() ? QByteArrayLiteral("not a folder")
                                                     : notAFolderBecause(argument);
        if (reason.isEmpty())
            folders.append(absoluteFolder(argument));
        else
            complaints.append("skipped \"" + argument + "\": " + reason);
    }
    return folders;
}
