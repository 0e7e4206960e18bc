#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

/// The file operations that the system call sweep runs, each with the files
/// it starts from and the states those files may be left in.
namespace SystemCallFaultCases {

/// How a traced run of the operation ended.
enum class Ending { Succeeded, Failed, Killed };

/// One operation: prepared afresh before every run, checked after it.
class Operation
{
public:
    virtual ~Operation() = default;
    /// Builds the starting files under `dir` (and, for a move, under
    /// `otherFileSystem`); the operation driver's arguments, or empty with
    /// `problem` set when the files cannot be made.
    virtual QStringList prepare(const QByteArray &dir, const QByteArray &otherFileSystem,
                                QString &problem) = 0;
    /// What is wrong with the files after a run that ended so; empty when
    /// they are in one of the states allowed.
    virtual QStringList check(Ending ending) const = 0;
    /// Whether failing this system call belongs to the sweep of this operation.
    virtual bool sweeps(const QString &) const { return true; }
    /// Whether it needs a folder on another file system.
    virtual bool needsOtherFileSystem() const { return false; }
    /// Whether it needs a folder on a mounted ext4 image (passed as the other
    /// file system's folder): a disk with a top folder of its own.
    virtual bool needsImage() const { return false; }
};

/// The names of the operations, in the order they are swept.
QStringList names();
/// A fresh operation of that name.
std::unique_ptr<Operation> make(const QString &name);

} // namespace SystemCallFaultCases
