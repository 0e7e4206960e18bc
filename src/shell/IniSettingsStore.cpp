#include "IniSettingsStore.h"

#include <QStandardPaths>

namespace {
const QString Section = QStringLiteral("Dunmarrow");

QString keyPath(const QString &key)
{
    return Section + QLatin1Char('/') + key;
}
} // namespace

IniSettingsStore::IniSettingsStore() : IniSettingsStore(defaultFilePath()) {}

IniSettingsStore::IniSettingsStore(const QString &filePath)
    : m_settings(filePath, QSettings::IniFormat)
{
    // Only whole-file replacement: a crash mid-write must never tear the file.
    m_settings.setAtomicSyncRequired(true);
    forgetUnreadableFile();
}

QString IniSettingsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Trelvane.ini");
}

QString IniSettingsStore::read(const QString &key, const QString &defaultValue) const
{
    const QVariant value = m_settings.value(keyPath(key));
    if (!value.isValid())
        return defaultValue;
    // A hand-edited value with bare commas reads back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

void IniSettingsStore::write(const QString &key, const QString &value)
{
    m_settings.setValue(keyPath(key), value);
    m_settings.sync();
}

// A file the INI reader rejects is treated as empty, so a damaged file cannot
// feed half-read values into start-up; the next write replaces it whole.
void IniSettingsStore::forgetUnreadableFile()
{
    if (m_settings.status() == QSettings::FormatError)
        m_settings.clear();
}
