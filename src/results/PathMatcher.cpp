/*
 * Lower-cases the needle once, then tests each path for it. A path whose bytes are all ASCII is
 * lower-cased byte by byte into a reused buffer and searched there. Any other path is decoded as a
 * file name and searched as text.
 */
#include "results/PathMatcher.h"

#include <QFile>
#include <string_view>

namespace {
bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}
}

PathMatcher::PathMatcher(const QString &text)
    : m_needle(text.toLower()), m_needleIsAscii(isAscii(m_needle))
{
    if (m_needleIsAscii)
        m_asciiNeedle = m_needle.toLatin1().toStdString();
}

bool PathMatcher::matches(QByteArrayView pathBytes)
{
    m_lowered.resize(std::size_t(pathBytes.size()));
    // OR-ing every byte shows at the end whether any byte has its high bit set, without a branch
    // per byte.
    unsigned char any = 0;
    for (qsizetype i = 0; i < pathBytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(pathBytes[i]);
        any |= c;
        m_lowered[std::size_t(i)] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    if (any >= 0x80)
        return matchesDecoded(pathBytes);
    // An ASCII path stays ASCII when lower-cased, so a needle that lower-cases
    // to anything else cannot occur in it.
    return m_needleIsAscii && std::string_view(m_lowered).find(m_asciiNeedle) != std::string_view::npos;
}

bool PathMatcher::matchesDecoded(QByteArrayView pathBytes) const
{
    const QString path = QFile::decodeName(QByteArray::fromRawData(pathBytes.data(), pathBytes.size()));
    // Both sides are already lower-cased, so the search itself is case-sensitive.
    return path.toLower().contains(m_needle, Qt::CaseSensitive);
}
