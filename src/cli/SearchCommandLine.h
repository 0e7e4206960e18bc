#pragma once

#include "engine/SizeCriterion.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

/// What dunmarrow-search was asked: the fixed criterion, the folders as exact
/// bytes ("." when none was named), and how records are printed.
struct SearchCommand
{
    /// Search, or only print the usage or the version.
    enum class Request { Search, Help, Version };

    Request request = Request::Search;
    SizeCriterion criterion;
    QList<QByteArray> folders;
    bool nulTerminated = false; ///< each record the path alone and a NUL, for xargs -0
    bool oneFileSystem = false; ///< enter no folder on another file system than its parent's
    QString warning;            ///< said on standard error before the search, which still runs
};

/// The usage text that --help prints.
QString searchUsage();

/// Parses argv as GNU getopt_long would (--option=VALUE, clustered short
/// flags, "--") without decoding the folders (their bytes are kept exactly);
/// nothing when the arguments are unusable, with the reason in error. A bound
/// that is not a number in the current locale is unusable too, so it is
/// refused before any folder is walked.
std::optional<SearchCommand> parseSearchCommand(int argc, char **argv, QString &error);
