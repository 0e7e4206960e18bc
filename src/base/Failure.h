#pragma once

#include <QString>
#include <stdexcept>

/// A failing statement of a handler. Carries the description that the failure
/// report shows as its first line; thrown by plain code, caught by FailureTrap.
class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString &description)
        : std::runtime_error(description.toStdString()), m_description(description) {}

    const QString &description() const { return m_description; }

private:
    QString m_description;
};
