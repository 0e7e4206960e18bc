#include "cli/SearchCommandLine.h"

#include "engine/SizeRange.h"
#include "engine/SizeTest.h"
#include "engine/SizeUnit.h"

#include <QLocale>
#include <cmath>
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

/// The unit named in any case ("kb", "Mb"), as the engine spells it.
std::optional<SizeUnit> unitInAnyCase(const QString &text)
{
    for (const QString &unit : sizeUnitTexts()) {
        if (unit.compare(text, Qt::CaseInsensitive) == 0)
            return sizeUnitFromText(unit);
    }
    return std::nullopt;
}

bool takeUnit(int argc, char **argv, int &index, SearchCommand &command, QString &error)
{
    const std::optional<SizeUnit> unit =
        index + 1 < argc ? unitInAnyCase(QString::fromLocal8Bit(argv[index + 1])) : std::nullopt;
    if (!unit) {
        error = QStringLiteral("--unit needs one of Bytes, KB, MB, GB");
        return false;
    }
    command.criterion.unitText = sizeUnitText(*unit);
    ++index;
    return true;
}

/// --help or --version before any "--" asks for no search at all.
SearchCommand::Request requestOf(int argc, char **argv)
{
    for (int index = 1; index < argc && std::strcmp(argv[index], "--") != 0; ++index) {
        if (std::strcmp(argv[index], "--help") == 0 || std::strcmp(argv[index], "-h") == 0)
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
    if (test.state != SizeTest::State::BadBound)
        return {};
    // The conversion gives an infinity for a number beyond the largest a double holds.
    bool ok = false;
    const bool tooLarge = std::isinf(QLocale().toDouble(test.badBound, &ok)) && !ok;
    return QStringLiteral("\"%1\" is %2").arg(test.badBound, tooLarge ? QStringLiteral("out of range")
                                                                         : QStringLiteral("not a number"));
}

/// What to tell about a usable criterion that no file size can meet; empty when some can.
QString nothingMatchesBecause(const SizeCriterion &criterion)
{
    const SizeTest test = makeSizeTest(criterion, QLocale());
    if (matchingSizes(test))
        return {};
    if (test.mode == SizeMode::Between && test.lower > test.upper)
        return QStringLiteral("the lower bound %1 is above the upper bound %2: no file can match")
            .arg(criterion.boundText, criterion.upperText);
    return QStringLiteral("no file size can meet this criterion: no file can match");
}

} // namespace

QString searchUsage()
{
    return QStringLiteral(
        "usage: dunmarrow-search [--null] [-x] (--between LOWER UPPER | --greater-than BOUND | "
        "--less-than BOUND | --equal-to BOUND) [--unit Bytes|KB|MB|GB] FOLDER...\n"
        "       dunmarrow-search -h | --help | --version\n"
        "\n"
        "Prints every file below the FOLDERs whose size meets the criterion: its path, a TAB, its size.\n"
        "  --between LOWER UPPER   from LOWER to UPPER, both included\n"
        "  --greater-than BOUND    above BOUND\n"
        "  --less-than BOUND       below BOUND\n"
        "  --equal-to BOUND        equal to BOUND\n"
        "  --unit UNIT             Bytes (the default), KB, MB or GB, in any case\n"
        "  --null                  end each record with a NUL instead of a line feed\n"
        "  -x, --one-file-system   enter no folder on another file system than the one above it\n"
        "  -h, --help              this text;  --version  the version\n"
        "Kernel file systems (/proc, /sys, ...) are not entered unless named as a FOLDER.\n"
        "Exit status: 0 when every folder was searched, 1 when some folder could not be read,\n"
        "2 for unusable arguments.");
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
        } else if (!optionsEnded && (std::strcmp(argument, "-x") == 0
                                     || std::strcmp(argument, "--one-file-system") == 0)) {
            command.oneFileSystem = true;
        } else if (!optionsEnded && std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && argument[0] == '-' && argument[1] != '\0') {
            error = QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(argument));
            return std::nullopt;
        } else {
            command.folders.append(QByteArray(argument));
        }
    }
    error = unusableBecause(command);
    if (!error.isEmpty())
        return std::nullopt;
    command.warning = nothingMatchesBecause(command.criterion);
    return command;
}
