#pragma once

#include <QString>
#include <functional>

class PlatformServices;

/// The going-on rules of a trapped button handler. Each numbered statement runs
/// through the trap; when it fails (a thrown Failure or any std::exception) the
/// user sees the failure report for that step and the handler goes on with the
/// statement that follows it in written order. One trap serves one handler run.
class FailureTrap final
{
public:
    /// Arms the trap for a handler with its fixed location text (ends in a blank).
    FailureTrap(PlatformServices &services, QString location);

    /// Adds a "File: " line to every report, naming the path at the walk's
    /// position; the source may fail itself, then the line says so.
    void setFileLine(std::function<QString()> source);

    /// An ordinary statement. True when it ran without failing. A value the
    /// statement was to produce stays unassigned when it fails.
    bool step(int number, const std::function<void()> &statement);

    /// A statement whose failure came back as a value, not as a throw: it is
    /// reported as that step's failure, as a thrown one would be.
    void fail(int number, const QString &description);

    /// The test of a conditional block: its outcome, or true when the test
    /// failed, because a failing test runs the block it opens (and no other branch).
    bool test(int number, const std::function<bool()> &condition);

    /// A one-line "leave the handler if": its outcome, or false when the test
    /// failed, because a failing test does not leave.
    bool leaveIf(int number, const std::function<bool()> &condition);

    /// What a loop body asks for after one pass.
    enum class Pass { Continue, Exit };

    /// "For counter = first To bound ... Next": the head (step headStep) reads
    /// the bound once, the advance (step advanceStep) counts up by one. A failing
    /// head runs the body once with the counter as it was, then the loop ends
    /// (its bound is unknown); a failing advance continues after the loop.
    void countedLoop(int headStep, int advanceStep, int &counter, int first,
                     const std::function<int()> &bound, const std::function<Pass()> &body);

    /// "Do While test ... Loop": the test is step headStep. A failing test runs
    /// the body; a second failing test in a row ends the loop instead of
    /// reporting the same failure for ever.
    void whileLoop(int headStep, const std::function<bool()> &condition,
                   const std::function<Pass()> &body);

    /// How many failures this run has reported.
    int failures() const { return m_failures; }

private:
    void report(int number, const QString &description);
    QString fileLine() const;

    PlatformServices &m_services;
    QString m_location;
    std::function<QString()> m_fileLine;
    bool m_reporting = false;
    int m_failures = 0;
};
