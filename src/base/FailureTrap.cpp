/*
 * Runs each numbered statement of a handler inside a try, turning a thrown Failure or
 * std::exception into one shown report and returning, so the handler goes on. The condition
 * helpers and both loops send their tests through step, so every failure reaches report, which
 * counts it and shows it with the location and the optional file line.
 */
#include "base/FailureTrap.h"

#include "base/Failure.h"
#include "base/FailureReport.h"

#include <climits>
#include <exception>

FailureTrap::FailureTrap(PlatformServices &services, QString location)
    : m_services(services), m_location(std::move(location))
{
}

void FailureTrap::setFileLine(std::function<QString()> source)
{
    m_fileLine = std::move(source);
}

bool FailureTrap::step(int number, const std::function<void()> &statement)
{
    try {
        statement();
        return true;
    } catch (const Failure &failure) {
        report(number, failure.description());
    } catch (const std::exception &error) {
        report(number, QString::fromLocal8Bit(error.what()));
    }
    return false;
}

void FailureTrap::fail(int number, const QString &description)
{
    report(number, description);
}

bool FailureTrap::test(int number, const std::function<bool()> &condition)
{
    // Starts true so that a throwing condition keeps this default and the block still runs.
    bool outcome = true;
    step(number, [&] { outcome = condition(); });
    return outcome;
}

bool FailureTrap::leaveIf(int number, const std::function<bool()> &condition)
{
    bool outcome = false;
    step(number, [&] { outcome = condition(); });
    return outcome;
}

void FailureTrap::countedLoop(int headStep, int advanceStep, int &counter, int first,
                              const std::function<int()> &bound, const std::function<Pass()> &body)
{
    int last = 0;
    // A failing head leaves last at 0 and the counter unset, so the body runs once with the
    // counter as it was.
    if (!step(headStep, [&] { last = bound(); })) {
        body();
        return;
    }
    counter = first;
    while (counter <= last) {
        if (body() == Pass::Exit)
            return;
        const bool advanced = step(advanceStep, [&] {
            // At INT_MAX the increment would overflow; throwing makes the advance fail, so the
            // loop ends after one report.
            if (counter == INT_MAX)
                throw Failure(QStringLiteral("Overflow"));
            ++counter;
        });
        if (!advanced)
            return;
    }
}

void FailureTrap::whileLoop(int headStep, const std::function<bool()> &condition,
                            const std::function<Pass()> &body)
{
    bool failedBefore = false;
    for (;;) {
        bool outcome = false;
        const bool tested = step(headStep, [&] { outcome = condition(); });
        // Two failures in a row stop the loop; one failure followed by a passing test resets the
        // streak.
        if (!tested && failedBefore)
            return;
        failedBefore = !tested;
        if (tested && !outcome)
            return;
        if (body() == Pass::Exit)
            return;
    }
}

void FailureTrap::report(int number, const QString &description)
{
    // Guards re-entry, so a failure raised while a report is being shown is dropped rather than
    // nested.
    if (m_reporting)
        return;
    m_reporting = true;
    // Counted before showing, so failures() includes a report whose display threw.
    ++m_failures;
    try {
        if (m_fileLine) {
            const QString path = fileLine();
            FailureReport::show(m_services, FailureReport::text(description, m_location, number, &path));
        } else {
            FailureReport::show(m_services, FailureReport::text(description, m_location, number));
        }
    } catch (...) {
        // A failure while reporting is not reported again.
    }
    m_reporting = false;
}

QString FailureTrap::fileLine() const
{
    try {
        return m_fileLine();
    } catch (const Failure &failure) {
        return QStringLiteral("(unknown: %1)").arg(failure.description());
    } catch (const std::exception &error) {
        return QStringLiteral("(unknown: %1)").arg(QString::fromLocal8Bit(error.what()));
    }
}
