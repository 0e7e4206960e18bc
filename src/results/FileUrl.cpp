/*
 * Converts between local path bytes and file URLs, and finds a path's folder, working on raw bytes
 * throughout.
 */
#include "results/FileUrl.h"

QUrl fileUrl(QByteArrayView path)
{
    // Every byte except '/' and the unreserved characters is percent-encoded, so the strict parse
    // accepts any path bytes.
    return QUrl::fromEncoded("file://" + path.toByteArray().toPercentEncoding("/"), QUrl::StrictMode);
}

std::optional<QByteArray> localPathOf(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    // A file URL naming another machine is a share, not a local folder.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Taking the fully encoded path and decoding it here gives back the original bytes, not text.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QByteArray containingFolder(QByteArrayView path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // A path with no slash is a name in the current folder.
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.first(slash).toByteArray();
}
