#pragma once

#include "engine/SizeCriterion.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

/// What dunmarrow-search was asked: the fixed criterion, the folders as exact
/// bytes, and how records end.
struct SearchCommand
{
    SizeCriterion criterion;
    QList<QByteArray> folders;
    bool nulTerminated = false;
};

/// The usage line printed with exit status 2.
QString searchUsage();

/// Parses argv without decoding the folders (their bytes are kept exactly);
/// nothing when the arguments are unusable, with the reason in error.
std::optional<SearchCommand> parseSearchCommand(int argc, char **argv, QString &error);
