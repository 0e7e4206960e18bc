/*
 * Turns argv into a SearchCommand in stages. First a plain scan looks for --help or --version,
 * which stop everything else. Then ArgumentReader walks the arguments, and each option goes
 * through apply into the command. The finished command is then checked: unusableBecause refuses a
 * missing or unreadable criterion. The folder list gets a default, and nothingMatchesBecause adds
 * a warning that does not stop the search. The Options table drives both the long and the short
 * lookups.
 */
#include "cli/SearchCommandLine.h"

#include "engine/SizeRange.h"
#include "engine/SizeTest.h"
#include "engine/SizeUnit.h"

#include <QLocale>
#include <cmath>
#include <cstring>

namespace {

enum class OptionKind { Mode, Unit, Null, OneFileSystem, Help, Version };

struct Option
{
    const char *longName;
    char shortName;     ///< '\0' when there is none
    OptionKind kind;
    // Between takes 2, so "--between 1 5" consumes the next two arguments. An option with 0 values
    // takes none.
    int values;         ///< how many arguments follow it
    const char *needs;  ///< what the missing values are, for the message
    SizeMode mode = SizeMode::None;
};

// The short names are all on options with no values, because a cluster letter is applied with an
// empty value list.
constexpr Option Options[] = {
    {"between", '\0', OptionKind::Mode, 2, "two bounds", SizeMode::Between},
    {"greater-than", '\0', OptionKind::Mode, 1, "a bound", SizeMode::GreaterThan},
    {"less-than", '\0', OptionKind::Mode, 1, "a bound", SizeMode::LessThan},
    {"equal-to", '\0', OptionKind::Mode, 1, "a bound", SizeMode::EqualTo},
    {"unit", '\0', OptionKind::Unit, 1, "one of Bytes, KB, MB, GB"},
    {"null", '0', OptionKind::Null, 0, ""},
    {"one-file-system", 'x', OptionKind::OneFileSystem, 0, ""},
    {"help", 'h', OptionKind::Help, 0, ""},
    {"version", '\0', OptionKind::Version, 0, ""},
};

const Option *longOption(const QByteArray &name)
{
    for (const Option &option : Options) {
        // An exact, case-sensitive byte comparison, so "--Null" is reported as unknown.
        if (name == option.longName)
            return &option;
    }
    return nullptr;
}

const Option *shortOption(char name)
{
    for (const Option &option : Options) {
        if (option.shortName != '\0' && option.shortName == name)
            return &option;
    }
    return nullptr;
}

/// Walks argv as GNU getopt_long does for the options this program has:
/// "--name VALUE" and "--name=VALUE", clustered short flags ("-x0"), and "--"
/// ending the options. Anything else is a folder.
class ArgumentReader final
{
public:
    ArgumentReader(int argc, char **argv) : m_argc(argc), m_argv(argv) {}

    /// Reads every argument into command; false with a reason when one is unusable.
    bool read(SearchCommand &command, QString &error)
    {
        bool optionsEnded = false;
        for (m_index = 1; m_index < m_argc; ++m_index) {
            const QByteArray argument(m_argv[m_index]);
            bool ok = true;
            // A lone "-" (size 1) and anything after "--" count as folders, not options.
            if (optionsEnded || argument.size() < 2 || argument[0] != '-')
                command.folders.append(argument);
            else if (argument == "--")
                optionsEnded = true;
            else if (argument.startsWith("--"))
                ok = readLong(argument.mid(2), command, error);
            else
                ok = readShortCluster(argument.mid(1), command, error);
            if (!ok)
                return false;
        }
        return true;
    }

private:
    bool readLong(const QByteArray &word, SearchCommand &command, QString &error)
    {
        // For "--unit=MB", equals is 4, the name is "unit" and the value is "MB". "--between=1"
        // supplies one value, and takeValues still takes the second one from the next argument.
        const qsizetype equals = word.indexOf('=');
        const QByteArray name = equals < 0 ? word : word.left(equals);
        const Option *option = longOption(name);
        if (!option) {
            error = QStringLiteral("unknown option --%1").arg(QString::fromLocal8Bit(name));
            return false;
        }
        QStringList values;
        if (equals >= 0) {
            // Refuses "--null=1" and "-x"-style flags written with a value.
            if (option->values == 0) {
                error = QStringLiteral("--%1 takes no value").arg(QLatin1String(option->longName));
                return false;
            }
            values.append(QString::fromLocal8Bit(word.mid(equals + 1)));
        }
        if (!takeValues(*option, values, error))
            return false;
        return apply(*option, values, command, error);
    }

    bool readShortCluster(const QByteArray &letters, SearchCommand &command, QString &error)
    {
        // "-x0" applies x, then 0. An unknown letter fails the whole cluster at that letter.
        for (const char letter : letters) {
            const Option *option = shortOption(letter);
            if (!option) {
                error = QStringLiteral("unknown option -%1").arg(QString::fromLocal8Bit(&letter, 1));
                return false;
            }
            if (!apply(*option, {}, command, error))
                return false;
        }
        return true;
    }

    /// Takes the option's remaining values from the following arguments.
    bool takeValues(const Option &option, QStringList &values, QString &error)
    {
        while (values.size() < option.values) {
            // Takes the next argument whatever it looks like, so "--less-than -5" gets "-5" as its
            // bound. With "prog --between 5" (argc 3), the second value finds m_index + 1 == 3 and
            // fails.
            if (m_index + 1 >= m_argc) {
                error = QStringLiteral("--%1 needs %2").arg(QLatin1String(option.longName), QLatin1String(option.needs));
                return false;
            }
            values.append(QString::fromLocal8Bit(m_argv[++m_index]));
        }
        return true;
    }

    static bool apply(const Option &option, const QStringList &values, SearchCommand &command, QString &error);

    int m_argc;
    char **m_argv;
    // Shared between read and takeValues. Advancing it here makes the loop in read skip the
    // arguments already consumed as values.
    int m_index = 0;
};

/// The unit named in any case ("kb", "Mb"), as the engine spells it.
std::optional<SizeUnit> unitInAnyCase(const QString &text)
{
    // Gives back the engine's own spelling, so "mb" is stored exactly as the engine's text for
    // that unit.
    for (const QString &unit : sizeUnitTexts()) {
        if (unit.compare(text, Qt::CaseInsensitive) == 0)
            return sizeUnitFromText(unit);
    }
    return std::nullopt;
}

bool ArgumentReader::apply(const Option &option, const QStringList &values, SearchCommand &command, QString &error)
{
    switch (option.kind) {
    case OptionKind::Mode:
        // Any second mode option is refused, even the same one repeated.
        if (command.criterion.mode != SizeMode::None) {
            error = QStringLiteral("only one of --between, --greater-than, --less-than, --equal-to may be given");
            return false;
        }
        command.criterion.mode = option.mode;
        // QStringList::value gives an empty string past the end, so single-bound modes leave
        // upperText empty.
        command.criterion.boundText = values.value(0);
        command.criterion.upperText = values.value(1);
        return true;
    case OptionKind::Unit:
        // Nothing checks for repeats, so the last --unit given is the one kept.
        if (const std::optional<SizeUnit> unit = unitInAnyCase(values.value(0))) {
            command.criterion.unitText = sizeUnitText(*unit);
            return true;
        }
        error = QStringLiteral("--unit needs one of Bytes, KB, MB, GB, not \"%1\"").arg(values.value(0));
        return false;
    case OptionKind::Null:
        command.nulTerminated = true;
        return true;
    case OptionKind::OneFileSystem:
        command.oneFileSystem = true;
        return true;
    case OptionKind::Help:
        command.request = SearchCommand::Request::Help; // also from a cluster such as -xh
        return true;
    case OptionKind::Version:
        command.request = SearchCommand::Request::Version;
        return true;
    }
    return true;
}

/// --help or --version before any "--" asks for no search at all.
SearchCommand::Request requestOf(int argc, char **argv)
{
    // Matches any argument before "--", even one that would otherwise be an option's value, as in
    // "--unit --help". Combined forms such as "-xh" are not seen here and are only reached through
    // apply.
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
        return QStringLiteral("a size criterion is needed: --between, --greater-than, --less-than or --equal-to");
    // The same conversion as the walk's, which would otherwise fail on every folder.
    const SizeTest test = makeSizeTest(command.criterion, QLocale());
    // Only a bound that cannot be converted is refused here; every other state lets the search
    // run.
    if (test.state != SizeTest::State::BadBound)
        return {};
    // The conversion gives an infinity for a number beyond the largest a double holds.
    bool ok = false;
    // "1e999" converts to infinity with ok false and is reported as out of range. "abc" is
    // reported as not a number.
    const bool tooLarge = std::isinf(QLocale().toDouble(test.badBound, &ok)) && !ok;
    return QStringLiteral("\"%1\" is %2").arg(test.badBound, tooLarge ? QStringLiteral("out of range")
                                                                         : QStringLiteral("not a number"));
}

/// What to tell about a usable criterion that no file size can meet; empty when some can.
QString nothingMatchesBecause(const SizeCriterion &criterion)
{
    const SizeTest test = makeSizeTest(criterion, QLocale());
    // An empty result means some size can match, and no warning is given.
    if (matchingSizes(test))
        return {};
    const QString end = QStringLiteral(": no file can match");
    // An upper bound below zero is the reason even where the lower one is negative too.
    if (test.mode == SizeMode::Between && test.upper < 0)
        return QStringLiteral("the upper bound %1 is below zero").arg(criterion.upperText) + end;
    // Checked after the negative-upper case. For "--between 10 5" the lower bound 10 is above the
    // upper bound 5.
    if (test.mode == SizeMode::Between && test.lower > test.upper)
        return QStringLiteral("the lower bound %1 is above the upper bound %2").arg(criterion.boundText,
                                                                                   criterion.upperText) + end;
    // Reached only when neither Between case applied.
    if (test.lower < 0)
        return QStringLiteral("the bound %1 is below zero").arg(criterion.boundText) + end;
    return QStringLiteral("no file size can meet this criterion") + end;
}

} // namespace

QString searchUsage()
{
    return QStringLiteral(
        "usage: dunmarrow-search [-0|--null] [-x] (--between LOWER UPPER | --greater-than BOUND |\n"
        "                        --less-than BOUND | --equal-to BOUND) [--unit Bytes|KB|MB|GB] [FOLDER...]\n"
        "       dunmarrow-search -h | --help | --version\n"
        "\n"
        "Prints every file below the FOLDERs (the current folder when none is given) whose size\n"
        "meets the criterion, one line each: its path, a TAB, its size.\n"
        "  --between LOWER UPPER   from LOWER to UPPER, both included\n"
        "  --greater-than BOUND    above BOUND\n"
        "  --less-than BOUND       below BOUND\n"
        "  --equal-to BOUND        equal to BOUND\n"
        "  --unit UNIT             Bytes (the default), KB, MB or GB, in any case\n"
        "  -0, --null              print the path alone, ended by a NUL, for xargs -0\n"
        "  -x, --one-file-system   enter no folder on another file system than the one above it\n"
        "  -h, --help              this text;  --version  the version\n"
        "A value may also follow its option after '=' (--unit=MB); '--' ends the options.\n"
        "Kernel file systems (/proc, /sys, ...) are not entered unless named as a FOLDER.\n"
        "Exit status: 0 when every folder was searched, 1 when some folder could not be read,\n"
        "2 for unusable arguments.");
}

std::optional<SearchCommand> parseSearchCommand(int argc, char **argv, QString &error)
{
    SearchCommand command;
    // Done before any parsing, so "--help" wins even when other arguments are unusable.
    command.request = requestOf(argc, argv);
    if (command.request != SearchCommand::Request::Search)
        return command;
    // Set before reading so that a --unit option overrides it.
    command.criterion.unitText = QStringLiteral("Bytes");
    if (!ArgumentReader(argc, argv).read(command, error))
        return std::nullopt;
    // A Help request that arrived through a cluster such as -xh returns here, after every argument
    // was still read and checked.
    if (command.request != SearchCommand::Request::Search)
        return command;
    // Left empty on success, so the caller sees an empty error whenever a command comes back.
    error = unusableBecause(command);
    if (!error.isEmpty())
        return std::nullopt;
    if (command.folders.isEmpty())
        command.folders.append(QByteArrayLiteral(".")); // as find and fd do
    // Empty when some file size can match; the search runs either way.
    command.warning = nothingMatchesBecause(command.criterion);
    return command;
}
