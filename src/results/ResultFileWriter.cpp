/*
 * Writes a report list to a file, each row's path bytes followed by CR LF, gathered into blocks of
 * about 256 KiB. open() starts a FileSave. writeAll() walks the rows with RowWalk, appends them
 * through writeRow, flushes full blocks with writeBuffer, then commits. Every file-system call
 * passes through run, which hands it to the FileWork callback when one was given. A failing write
 * or commit goes to fail, which discards the file, clears the buffer and throws Failure.
 */
#include "results/ResultFileWriter.h"

#include "base/Failure.h"
#include "results/ReportListModel.h"
#include "results/RowWalk.h"

#include <QFile>

namespace {
// Rows are gathered into blocks of about this size before they reach the file.
constexpr qsizetype BlockSize = 256 * 1024;
}

ResultFileWriter::ResultFileWriter(const ReportListModel &list, const QByteArray &path, FileWork fileWork)
    : m_list(list), m_fileWork(std::move(fileWork)), m_file(path)
{
}

// QFile::encodeName gives the local file-name bytes; no FileWork is passed, so calls run directly.
ResultFileWriter::ResultFileWriter(const ReportListModel &list, const QString &path)
    : ResultFileWriter(list, QFile::encodeName(path))
{
}

void ResultFileWriter::open()
{
    if (const SystemError error = run([this] { return m_file.open(); }))
        throw Failure(describe(error));
    // The extra 4096 bytes give room for the row that pushes the buffer past BlockSize.
    m_buffer.reserve(BlockSize + 4096);
}

bool ResultFileWriter::isOpen() const
{
    return m_file.isOpen();
}

bool ResultFileWriter::writeAll(const std::function<void()> &yield)
{
    if (!m_file.isOpen())
        return false;
    // visit never yields, so the textView is still valid when writeRow copies it into the buffer.
    RowWalk(m_list).forEachRow(yield, [this](qsizetype position) { writeRow(m_list.textView(position)); });
    // The last, partial block must reach the file before commit puts the file in place.
    writeBuffer();
    if (const SystemError error = run([this] { return m_file.commit(); }))
        fail(error);
    return true;
}

void ResultFileWriter::writeRow(QByteArrayView bytes)
{
    m_buffer.append(bytes);
    m_buffer.append("\r\n", 2);
    // A block is written once the buffer reaches 262144 bytes, so each write holds one block plus
    // at most one row's overshoot.
    if (m_buffer.size() >= BlockSize)
        writeBuffer();
}

void ResultFileWriter::writeBuffer()
{
    if (const SystemError error = run([this] { return m_file.write(m_buffer.constData(), m_buffer.size()); }))
        fail(error);
    m_buffer.clear();
}

void ResultFileWriter::fail(const SystemError &error)
{
    // The old list is gone: saying "cannot write" would make the user trust it.
    QString description = m_file.savedUnflushed()
        ? QStringLiteral("The list was saved to %1, but it may not yet be safe on disk: %2")
              .arg(QFile::decodeName(error.path), systemReason(error.code))
        : describe(error);
    // Whoever opens the file next should know that it is neither old nor new.
    if (m_file.rewritesInPlace())
        description += QStringLiteral(". It was written in place, so it may now hold part of the new list.");
    // The discard also goes through FileWork, and its own error is ignored so that the first
    // failure is the one reported.
    run([this] {
        m_file.discard();
        return SystemError{};
    });
    m_buffer.clear();
    throw Failure(description);
}

SystemError ResultFileWriter::run(const std::function<SystemError()> &call)
{
    if (!m_fileWork)
        return call();
    SystemError error;
    // error is captured by reference, so FileWork must have run the call before it returns.
    m_fileWork([&] { error = call(); });
    return error;
}
