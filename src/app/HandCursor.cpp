#include "app/HandCursor.h"

#include "window/FileExists.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

namespace HandCursor {

namespace {
constexpr int DirectorySize = 6;
constexpr int EntrySize = 16;
// A cursor file is small; anything far larger is not one.
constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

quint16 word(const QByteArray &bytes, int at)
{
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}
} // namespace

std::optional<QPoint> hotSpot(const QByteArray &curFile)
{
    // ICONDIR: reserved 0, type 2 (cursor), count; then ICONDIRENTRY whose
    // planes/bit-count fields hold the hot spot in a cursor file.
    if (curFile.size() < DirectorySize + EntrySize)
        return std::nullopt;
    if (word(curFile, 0) != 0 || word(curFile, 2) != 2 || word(curFile, 4) == 0)
        return std::nullopt;
    return QPoint(word(curFile, DirectorySize + 4), word(curFile, DirectorySize + 6));
}

std::optional<QCursor> load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    const std::optional<QPoint> spot = hotSpot(bytes);
    if (!spot)
        return std::nullopt;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "cur");
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return QCursor(QPixmap::fromImage(image), spot->x(), spot->y());
}

std::optional<QCursor> loadBeside(const QString &programDir)
{
    const QString path = programDir + QLatin1Char('/') + QLatin1String(FileName);
    if (!FileExists(path))
        return std::nullopt;
    return load(path);
}

} // namespace HandCursor
