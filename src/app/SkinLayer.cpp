#include "app/SkinLayer.h"

#include <QFile>
#include <QStringDecoder>
#include <QWidget>

namespace {
// A style sheet is a few kilobytes of text; larger files are other skin formats.
constexpr qint64 MaxStyleSheetSize = 1024 * 1024;

QString styleSheetText(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}
} // namespace

void StyleSheetSkinLayer::loadSkin(const QString &path, const QString &)
{
    m_styleSheet.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxStyleSheetSize)
        return;
    m_styleSheet = styleSheetText(file.readAll());
}

void StyleSheetSkinLayer::applyToWindow(QWidget &window)
{
    if (!m_styleSheet.trimmed().isEmpty())
        window.setStyleSheet(m_styleSheet);
}
