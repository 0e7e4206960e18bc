#pragma once

#include "SettingsStore.h"

#include <QSettings>
#include <QString>

/// The per-user settings as one INI file: Trelvane.ini in the user's
/// configuration folder ($XDG_CONFIG_HOME, else ~/.config), section [Dunmarrow].
/// Every write is on disk, by atomic replacement, before write() returns.
class IniSettingsStore final : public SettingsStore
{
public:
    /// The store at its usual place.
    IniSettingsStore();
    /// The store in an explicit file (tests, or a portable set-up).
    explicit IniSettingsStore(const QString &filePath);

    /// Where the usual store lives: <config folder>/Trelvane.ini.
    static QString defaultFilePath();

    QString read(const QString &key, const QString &defaultValue) const override;
    /// A write that cannot reach the disk leaves the earlier file whole and is
    /// not reported; the value still holds for the rest of the run.
    void write(const QString &key, const QString &value) override;

    /// The file this store reads and writes.
    QString filePath() const { return m_settings.fileName(); }

private:
    void forgetUnreadableFile();

    mutable QSettings m_settings;
};
