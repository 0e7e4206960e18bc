#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <functional>

class ReportListModel;

/// Saves a list as a text file: each row's exact path bytes followed by CR LF,
/// every row whether checked or not, no byte-order mark, nothing else.
/// The file is written beside its final name and replaces it only when every
/// row was written, so a failure always leaves an earlier file as it was.
class ResultFileWriter final
{
public:
    ResultFileWriter(const ReportListModel &list, const QString &path);
    /// Discards an unfinished file; the path keeps its earlier content.
    ~ResultFileWriter();

    /// Starts the file; throws Failure ("Cannot open <path> for writing: <reason>").
    void open();
    /// Whether open() succeeded and writeAll() has not finished yet.
    bool isOpen() const;
    /// Writes the rows present now, calling yield once before each row: rows
    /// removed meanwhile are skipped, rows added meanwhile are left out. Then
    /// puts the file in place. Returns false, doing nothing, unless open;
    /// throws Failure ("Cannot write <path>: <reason>") and keeps the old file.
    bool writeAll(const std::function<void()> &yield);

private:
    void writeRow(QByteArrayView bytes);
    void writeBuffer();
    QString reasonOfFailure() const;
    [[noreturn]] void fail(const QString &reason);

    const ReportListModel &m_list;
    QString m_path;
    QSaveFile m_file;
    QByteArray m_buffer;
};
