/*
 * Reads the command line. startRequest picks help, version or the window from the options before
 * any "--". startFolders turns each other argument into an absolute folder path and lists those
 * that are not folders as complaints. Paths stay byte strings, as the file system gives them.
 */
#include "window/StartArguments.h"

#include "engine/FolderPath.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray currentFolder()
{
    QByteArray buffer(4096, '\0');
    // getcwd fails with ERANGE when the buffer is too short, so the buffer doubles (4096, 8192, …)
    // until the path fits; any other failure falls back to the root.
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
    // Example: "a/./b//c" run from /home joins to "/home/a/./b//c", and the loop keeps
    // "/home/a/b/c" before normalizeFolderPath gets it.
    const QByteArray full = argument.startsWith('/') ? argument : currentFolder() + '/' + argument;
    QByteArray out;
    for (const QByteArray &part : full.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        out += '/' + part;
    }
    // A path of only slashes and dots leaves nothing, which stands for the root.
    return out.isEmpty() ? QByteArrayLiteral("/") : normalizeFolderPath(out);
}

// Why an argument cannot be added; empty when it is a folder.
QByteArray notAFolderBecause(const QByteArray &path)
{
    struct stat status;
    // stat follows symlinks, so a link to a folder is accepted as a folder.
    if (::stat(path.constData(), &status) != 0)
        return QByteArray(std::strerror(errno));
    return S_ISDIR(status.st_mode) ? QByteArray() : QByteArrayLiteral("not a folder");
}

} // namespace

StartRequest startRequest(int argc, char **argv)
{
    for (int index = 1; index < argc && std::strcmp(argv[index], "--") != 0; ++index) {
        if (std::strcmp(argv[index], "--help") == 0)
            return StartRequest::Help;
        if (std::strcmp(argv[index], "--version") == 0)
            return StartRequest::Version;
    }
    return StartRequest::Window;
}

QByteArray startUsage()
{
    return QByteArrayLiteral("usage: dunmarrow [FOLDER...]\n"
                             "       dunmarrow --help | --version\n"
                             "Opens the window with the named folders in its folder list.");
}

QList<QByteArray> startFolders(int argc, char **argv, QList<QByteArray> &complaints)
{
    QList<QByteArray> folders;
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const QByteArray argument(argv[index]);
        // Only the first "--" is dropped; a later one is checked as a folder like any other
        // argument.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // An empty argument is refused without calling stat.
        const QByteArray reason = argument.isEmpty() ? QByteArrayLiteral("not a folder")
                                                     : notAFolderBecause(argument);
        if (reason.isEmpty())
            folders.append(absoluteFolder(argument));
        else
            complaints.append("skipped \"" + argument + "\": " + reason);
    }
    return folders;
}
