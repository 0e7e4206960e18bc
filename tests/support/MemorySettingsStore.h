/*
 * Serves reads from values, falling back to the caller's default for an absent key. Each write
 * replaces the map entry and appends the pair, so two writes of one key leave one value but two
 * records.
 */
#pragma once

#include "base/SettingsStore.h"

#include <QList>
#include <QMap>
#include <QPair>

/// Settings kept in memory; records every write in order.
class MemorySettingsStore final : public SettingsStore
{
public:
    QMap<QString, QString> values;
    QList<QPair<QString, QString>> writes;

    QString read(const QString &key, const QString &defaultValue) const override
    {
        return values.value(key, defaultValue);
    }
    void write(const QString &key, const QString &value) override
    {
        values.insert(key, value);
        writes.append({key, value});
    }
};
