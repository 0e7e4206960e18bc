#pragma once

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

/// A copy of a program that an unprivileged user can run wherever the build
/// tree lies: CI may build inside a folder that only root can enter, and a
/// permission test run as "nobody" must fail for the reason it tests, not
/// because its own program is out of reach.
class UnprivilegedProgram final
{
public:
    explicit UnprivilegedProgram(const QString &program)
    {
        const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                          | QFileDevice::ExeOther;
        if (!m_dir.isValid() || !QFile::setPermissions(m_dir.path(), open))
            return;
        const QString copy = m_dir.filePath(QFileInfo(program).fileName());
        if (QFile::copy(program, copy) && QFile::setPermissions(copy, open))
            m_path = copy;
    }

    /// The copy's path; empty when it could not be made.
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
