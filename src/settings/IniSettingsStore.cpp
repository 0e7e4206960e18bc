#include "settings/IniSettingsStore.h"

#include "base/ApplicationTitle.h"
#include "base/FileSave.h"
#include "base/PlatformServices.h"
#include "settings/IniLines.h"
#include "settings/IniValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// The section keeps this name whatever the program comes to be called: users' files hold it.
const QByteArray Section = QByteArrayLiteral("Dunmarrow");
constexpr int DamagedNames = 1000;

/// The file's bytes; a missing file is an empty one. False, with the reason,
/// when it exists but cannot be read: then it must not be replaced either.
bool readWhole(const QString &path, QByteArray &bytes, QString &problem)
{
    QFile file(path);
    if (!file.exists()) {
        bytes.clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
        return false;
    }
    bytes = file.readAll();
    if (file.error() == QFileDevice::NoError)
        return true;
    problem = file.errorString();
    return false;
}

} // namespace

IniSettingsStore::IniSettingsStore(PlatformServices &services) : IniSettingsStore(services, defaultFilePath()) {}

IniSettingsStore::IniSettingsStore(PlatformServices &services, const QString &filePath)
    : m_services(services), m_path(filePath)
{
    // What cannot be read now is read as missing: its default holds.
    QByteArray bytes;
    QString ignored;
    if (!readWhole(m_path, bytes, ignored))
        return;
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
    QString problem;
    if (!save(key, value, problem))
        reportOnce(problem);
}

// The file is read afresh for every write, so lines that another program
// wrote meanwhile are kept too.
bool IniSettingsStore::save(const QString &key, const QString &value, QString &problem) const
{
    QByteArray bytes;
    if (!readWhole(m_path, bytes, problem))
        return false;
    IniLines lines(bytes);
    const QByteArray keyBytes = key.toUtf8();
    const QByteArray text = IniValue::encode(value);
    const QHash<QByteArray, QByteArray> stored = lines.values(Section);
    if (!lines.damaged() && stored.contains(keyBytes) && stored.value(keyBytes) == text)
        return true; // already there: start-up writes back every value it read
    if (lines.damaged() && !keepDamagedCopy(bytes, problem))
        return false;
    lines.setValue(Section, keyBytes, text);
    const QByteArray content = lines.bytes();
    QDir().mkpath(QFileInfo(m_path).path());
    FileSave file(QFile::encodeName(m_path));
    if (file.open() && file.write(content.constData(), content.size()) && file.commit())
        return true;
    problem = file.errorString();
    return false;
}

// A copy under a free name, complete on disk before the file is replaced.
bool IniSettingsStore::keepDamagedCopy(const QByteArray &bytes, QString &problem) const
{
    for (int number = 0; number < DamagedNames; ++number) {
        QFile copy(m_path + QStringLiteral(".damaged") + (number ? QStringLiteral(".%1").arg(number) : QString()));
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (copy.exists())
                continue;
            problem = copy.errorString();
            return false;
        }
        copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (copy.write(bytes) == bytes.size() && copy.flush() && ::fsync(copy.handle()) == 0)
            return true;
        problem = copy.errorString();
        copy.remove();
        return false;
    }
    problem = QStringLiteral("no free name for a copy of the damaged file");
    return false;
}

void IniSettingsStore::reportOnce(const QString &problem)
{
    if (m_failureReported)
        return;
    m_failureReported = true; // first: the box lets other writes run meanwhile
    m_services.messageBox(QStringLiteral("The settings cannot be saved in %1: %2\r\r"
                                         "Changes made now will be lost when the program ends.")
                              .arg(m_path, problem),
                          PlatformServices::Exclamation, applicationTitle);
}
