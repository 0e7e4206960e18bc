#pragma once

#include "engine/SizeCriterion.h"
#include "engine/SizeUnit.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

/// Gives the criterion in force; asked once for every file tested.
class CriterionSource
{
public:
    virtual ~CriterionSource() = default;
    virtual const SizeCriterion &criterion() = 0;
};

/// Receives every matching file: the path's exact bytes, its size and the
/// unit of the criterion that matched (the size text is derived from these).
class ResultSink
{
public:
    virtual ~ResultSink() = default;
    virtual void appendResult(const QByteArray &path, std::uint64_t size, SizeUnit unit) = 0;
};

/// Shows which folder the walk is in: "Searching " + path.
class ProgressLine
{
public:
    virtual ~ProgressLine() = default;
    virtual void showProgress(const QString &text) = 0;
};

/// Lets the user interface run, then tells whether StopFlag is set.
class YieldAndStop
{
public:
    virtual ~YieldAndStop() = default;
    /// True when code that may have changed the folders ran meanwhile (in the
    /// window, a handler that writes, moves or removes files).
    virtual bool yield() = 0;
    /// The same from inside one folder's work (listing it, reading its sizes,
    /// waiting for a helper, testing its files), offered every few
    /// milliseconds of that work and followed by a poll of the stop flag, so
    /// that a folder of a million files or a slow disk keeps the window answering.
    virtual bool yieldInFolder() { return yield(); }
    virtual bool stopRequested() const = 0;
};
