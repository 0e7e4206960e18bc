#include "ResultFileWriter.h"

#include "ReportListModel.h"
#include "RowWalk.h"
#include "shell/Failure.h"

namespace {
// Rows are gathered into blocks of about this size before they reach the file.
constexpr qsizetype BlockSize = 256 * 1024;
}

ResultFileWriter::ResultFileWriter(const ReportListModel &list, const QString &path)
    : m_list(list), m_path(path), m_file(path)
{
}

ResultFileWriter::~ResultFileWriter()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

void ResultFileWriter::open()
{
    if (!m_file.open(QIODevice::WriteOnly))
        throw Failure(QStringLiteral("Cannot open %1 for writing: %2").arg(m_path, m_file.errorString()));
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
    RowWalk(m_list).forEachRow(yield, [this](qsizetype position) { writeRow(m_list.textView(position)); });
    writeBuffer();
    if (!m_file.commit())
        fail(reasonOfFailure());
    return true;
}

void ResultFileWriter::writeRow(QByteArrayView bytes)
{
    m_buffer.append(bytes);
    m_buffer.append("\r\n", 2);
    if (m_buffer.size() >= BlockSize)
        writeBuffer();
}

void ResultFileWriter::writeBuffer()
{
    // A short write sets no error; writing the rest again brings out the
    // system's reason (a full disk, a file-size limit).
    for (qsizetype done = 0; done < m_buffer.size();) {
        const qint64 written = m_file.write(m_buffer.constData() + done, m_buffer.size() - done);
        if (written <= 0)
            fail(reasonOfFailure());
        done += written;
    }
    if (!m_file.flush())
        fail(reasonOfFailure());
    m_buffer.clear();
}

QString ResultFileWriter::reasonOfFailure() const
{
    if (m_file.error() != QFileDevice::NoError)
        return m_file.errorString();
    return QStringLiteral("the file system accepted no more bytes");
}

void ResultFileWriter::fail(const QString &reason)
{
    const QString description = QStringLiteral("Cannot write %1: %2").arg(m_path, reason);
    if (m_file.isOpen())
        m_file.cancelWriting();
    m_buffer.clear();
    throw Failure(description);
}
