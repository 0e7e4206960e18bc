#pragma once

#include <QString>

/// The per-user settings: texts addressed by key within the program's section.
/// Every write reaches the disk before it returns.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    /// The stored text, or the default when the key is missing.
    virtual QString read(const QString &key, const QString &defaultValue) const = 0;
    virtual void write(const QString &key, const QString &value) = 0;
};
