#include "settings/IniSettingsStore.h"

#include "base/ApplicationTitle.h"
#include "base/FileSave.h"
#include "base/PlatformServices.h"
#include "settings/IniFile.h"
#include "settings/IniLines.h"
#include "settings/IniValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>


namespace {

// The section keeps this name whatever the program comes to be called: users' files hold it.
const QByteArray Section = QByteArrayLiteral("Dunmarrow");

} // namespace

IniSettingsStore::IniSettingsStore(PlatformServices &services) : IniSettingsStore(services, defaultFilePath()) {}

IniSettingsStore::IniSettingsStore(PlatformServices &services, const QString &filePath)
    : m_services(services), m_path(filePath)
{
    QByteArray bytes;
    // What cannot be read now is read as missing, so its defaults hold; the
    // file may still hold the user's values, so it is never written this run.
    if (const int error = readIniFile(QFile::encodeName(m_path), bytes)) {
        m_unreadable = systemReason(error);
        return;
    }
    const QHash<QByteArray, QByteArray> stored = IniLines(bytes).values(Section);
    for (auto it = stored.begin(); it != stored.end(); ++it)
        m_values.insert(QString::fromUtf8(it.key()), IniValue::decode(it.value()));
}

QString IniSettingsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Trelvane.ini");
}

QString IniSettingsStore::read(const QString &key, const QString &defaultValue) const
{
    return m_values.value(key, defaultValue);
}

void IniSettingsStore::write(const QString &key, const QString &value)
{
    m_values.insert(key, value);
    if (!m_unreadable.isEmpty()) {
        reportOnce(QStringLiteral("The settings cannot be read from %1: %2"), m_unreadable);
        return;
    }
    if (!m_unsaved.contains(key))
        m_unsaved.append(key);
    QString problem;
    if (save(problem))
        m_unsaved.clear();
    else
        reportOnce(QStringLiteral("The settings cannot be saved in %1: %2"), problem);
}

// The file is read afresh under the lock for every write, so lines that
// another program wrote meanwhile are kept too. Values whose save failed
// earlier go with this one.
bool IniSettingsStore::save(QString &problem) const
{
    const QByteArray path = QFile::encodeName(m_path);
    QDir().mkpath(QFileInfo(m_path).path());
    IniFileLock lock(path);
    QByteArray bytes;
    if (const int error = lock.lockAndRead(bytes)) {
        problem = systemReason(error);
        return false;
    }
    IniLines lines(bytes);
    const QHash<QByteArray, QByteArray> stored = lines.values(Section);
    bool changed = lines.damaged();
    for (const QString &key : m_unsaved) {
        const QByteArray keyBytes = key.toUtf8();
        const QByteArray text = IniValue::encode(m_values.value(key));
        changed = changed || !stored.contains(keyBytes) || stored.value(keyBytes) != text;
        lines.setValue(Section, keyBytes, text);
    }
    if (!changed)
        return true; // already there: start-up writes back every value it read
    if (lines.damaged())
        if (const int error = keepDamagedCopy(path, bytes)) {
            problem = systemReason(error);
            return false;
        }
    const QByteArray content = lines.bytes();
    if (const SystemError error = saveFile(path, content)) {
        problem = systemReason(error.code);
        return false;
    }
    return true;
}

void IniSettingsStore::reportOnce(const QString &what, const QString &problem)
{
    if (m_failureReported)
        return;
    m_failureReported = true; // first: the box lets other writes run meanwhile
    m_services.messageBox(what.arg(m_path, problem)
                              + QStringLiteral("\r\rChanges made now will be lost when the program ends."),
                          PlatformServices::Exclamation, applicationTitle);
}
