#pragma once

#include "base/FileSave.h"

#include <QByteArray>
#include <QString>
#include <functional>

class ReportListModel;

/// Saves a list as a text file: each row's exact path bytes followed by CR LF,
/// every row whether checked or not, no byte-order mark, nothing else.
/// An ordinary file is written beside its final name and replaces it only when
/// every row was written, so a failure leaves an earlier file as it was; what
/// cannot be replaced (a device, a FIFO, a file with more links, a file in a
/// folder that takes no new file) is written in place (see FileSave).
class ResultFileWriter final
{
public:
    /// Runs one call into the file system: the window runs it on a thread of
    /// its own and answers meanwhile, since the file may be on a share that
    /// stopped answering. By default it is simply called.
    using FileWork = std::function<void(const std::function<void()> &)>;

    /// path holds the exact bytes of the file's name.
    ResultFileWriter(const ReportListModel &list, const QByteArray &path, FileWork fileWork = {});
    /// The same for a path held as text.
    ResultFileWriter(const ReportListModel &list, const QString &path);

    /// Starts the file; throws Failure ("Cannot open <path> for writing: <reason>").
    void open();
    /// Whether open() succeeded and writeAll() has not finished yet.
    bool isOpen() const;
    /// Whether the file is rewritten in place, so that an end before
    /// writeAll() returns would leave it partly new, partly old.
    bool rewritesInPlace() const { return m_file.rewritesInPlace(); }
    /// Writes the rows present now, calling yield once before each row: rows
    /// removed meanwhile are skipped, rows added meanwhile are left out. Then
    /// puts the file in place. Returns false, doing nothing, unless open;
    /// throws Failure ("Cannot write <path>: <reason>", or, when the list
    /// is in place but its flush to disk failed, a text that says so).
    bool writeAll(const std::function<void()> &yield);

private:
    void writeRow(QByteArrayView bytes);
    void writeBuffer();
    [[noreturn]] void fail(const SystemError &error);
    SystemError run(const std::function<SystemError()> &call);

    const ReportListModel &m_list;
    FileWork m_fileWork;
    FileSave m_file;
    QByteArray m_buffer;
};
