#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <string>

/// Tells whether a path contains a text, ignoring letter case the way
/// QString::toLower folds it and nothing else: ordinal, no trimming, no wildcards.
/// Pure-ASCII paths are tested on their bytes without decoding them.
class PathMatcher final
{
public:
    explicit PathMatcher(const QString &text);
    /// Whether the lower-cased path (decoded as a file name) holds the lower-cased text.
    bool matches(QByteArrayView pathBytes);

private:
    bool matchesDecoded(QByteArrayView pathBytes) const;

    QString m_needle;          ///< the lower-cased text
    std::string m_asciiNeedle; ///< the same, when it is pure ASCII
    bool m_needleIsAscii;
    std::string m_lowered;     ///< reused for every ASCII path
};
