#pragma once

#include "base/SettingsStore.h"

#include <QHash>
#include <QStringList>
#include <QString>

class PlatformServices;

/// The per-user settings as one INI file: Trelvane.ini in the user's
/// configuration folder ($XDG_CONFIG_HOME, else ~/.config), section [Dunmarrow],
/// in the format QSettings reads. The file may hold other programs' sections:
/// a write changes only its own key's line and keeps every other line, also
/// lines written by another program since start-up (each write reads the file
/// afresh under a lock), and a file with lines that cannot be understood is
/// kept beside the new one as Trelvane.ini.damaged (or .damaged.1, ...)
/// before it is replaced. A file that exists but cannot be read at start-up
/// is never written in that run: its values are not known, so a write would
/// lose them.
class IniSettingsStore final : public SettingsStore
{
public:
    /// The store at its usual place; a failure to save is told through services.
    explicit IniSettingsStore(PlatformServices &services);
    /// The store in an explicit file (tests, or a portable set-up).
    IniSettingsStore(PlatformServices &services, const QString &filePath);

    /// Where the usual store lives: <config folder>/Trelvane.ini.
    static QString defaultFilePath();

    QString read(const QString &key, const QString &defaultValue) const override;
    /// The value holds for the rest of the run and is on disk, by atomic
    /// replacement, before write() returns. The first write of a run that
    /// cannot reach the disk is reported in a message box; later ones are not,
    /// and the next write that succeeds takes the values they missed along.
    void write(const QString &key, const QString &value) override;

    /// The file this store reads and writes.
    QString filePath() const { return m_path; }

private:
    bool save(QString &problem) const;
    void reportOnce(const QString &what, const QString &problem);

    PlatformServices &m_services;
    QString m_path;
    QHash<QString, QString> m_values;
    QStringList m_unsaved;     ///< keys whose value is not on disk yet, in the order written
    QString m_unreadable;      ///< why the file could not be read at start-up
    bool m_failureReported = false;
};
