#include "cli/SearchCommandLine.h"

#include "engine/SizeTest.h"
#include "engine/SizeUnit.h"

#include <QLocale>
#include <cstring>

namespace {

struct ModeOption
{
    const char *name;
    SizeMode mode;
    int bounds;
};

constexpr ModeOption ModeOptions[] = {
    {"--between", SizeMode::Between, 2},
    {"--greater-than", SizeMode::GreaterThan, 1},
    {"--less-than", SizeMode::LessThan, 1},
    {"--equal-to", SizeMode::EqualTo, 1},
};

const ModeOption *findMode(const char *argument)
{
    for (const ModeOption &option : ModeOptions) {
        if (std::strcmp(argument, option.name) == 0)
            return &option;
    }
    return nullptr;
}

/// Reads a mode option and its bounds; false with a reason when it cannot.
bool takeMode(const ModeOption &option, int argc, char **argv, int &index, SearchCommand &command, QString &error)
{
    if (command.criterion.mode != SizeMode::None) {
        error = QStringLiteral("only one of --between, --greater-than, --less-than, --equal-to may be given");
        return false;
    }
    if (index + option.bounds >= argc) {
        error = QStringLiteral("%1 needs %2").arg(QLatin1String(option.name),
                                                  option.bounds == 2 ? QStringLiteral("two bounds") : QStringLiteral("a bound"));
        return false;
    }
    command.criterion.mode = option.mode;
    command.criterion.boundText = QString::fromLocal8Bit(argv[++index]);
    if (option.bounds == 2)
        command.criterion.upperText = QString::fromLocal8Bit(argv[++index]);
    return true;
}

bool takeUnit(int argc, char **argv, int &index, SearchCommand &command, QString &error)
{
    if (index + 1 >= argc || !sizeUnitFromText(QString::fromLocal8Bit(argv[index + 1]))) {
        error = QStringLiteral("--unit needs one of Bytes, KB, MB, GB");
        return false;
    }
    command.criterion.unitText = QString::fromLocal8Bit(argv[++index]);
    return true;
}

/// --help or --version before any "--" asks for no search at all.
SearchCommand::Request requestOf(int argc, char **argv)
{
    for (int index = 1; index < argc && std::strcmp(argv[index], "--") != 0; ++index) {
        if (std::strcmp(argv[index], "--help") == 0)
            return SearchCommand::Request::Help;
        if (std::strcmp(argv[index], "--version") == 0)
            return SearchCommand::Request::Version;
    }
    return SearchCommand::Request::Search;
}

/// The reason a complete command cannot search; empty when it can.
QString unusableBecause(const SearchCommand &command)
{
    if (command.criterion.mode == SizeMode::None)
        return QStringLiteral("a size criterion is needed");
    if (command.folders.isEmpty())
        return QStringLiteral("at least one folder is needed");
    // The same conversion as the walk's, which would otherwise fail on every folder.
    const SizeTest test = makeSizeTest(command.criterion, QLocale());
    if (test.state == SizeTest::State::BadBound)
        return QStringLiteral("\"%1\" is not a number").arg(test.badBound);
    return {};
}

} // namespace

QString searchUsage()
{
    return QStringLiteral("usage: dunmarrow-search [--null] (--between LOWER UPPER | --greater-than BOUND | "
                          "--less-than BOUND | --equal-to BOUND) [--unit Bytes|KB|MB|GB] FOLDER...\n"
                          "       dunmarrow-search --help | --version");
}

std::optional<SearchCommand> parseSearchCommand(int argc, char **argv, QString &error)
{
    SearchCommand command;
    command.request = requestOf(argc, argv);
    if (command.request != SearchCommand::Request::Search)
        return command;
    command.criterion.unitText = QStringLiteral("Bytes");
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const char *argument = argv[index];
        const ModeOption *mode = optionsEnded ? nullptr : findMode(argument);
        if (mode) {
            if (!takeMode(*mode, argc, argv, index, command, error))
                return std::nullopt;
        } else if (!optionsEnded && std::strcmp(argument, "--unit") == 0) {
            if (!takeUnit(argc, argv, index, command, error))
                return std::nullopt;
        } else if (!optionsEnded && std::strcmp(argument, "--null") == 0) {
            command.nulTerminated = true;
        } else if (!optionsEnded && std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && argument[0] == '-' && argument[1] == '-') {
            error = QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(argument));
            return std::nullopt;
        } else {
            command.folders.append(QByteArray(argument));
        }
    }
    error = unusableBecause(command);
    if (!error.isEmpty())
        return std::nullopt;
    return command;
}
