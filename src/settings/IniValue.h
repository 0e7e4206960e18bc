#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/// The value texts of an INI file, quoted and escaped exactly as QSettings
/// writes them, so that a file written here and one written by QSettings read
/// the same in both.
namespace IniValue {

/// The text after "key=" that stands for value.
QByteArray encode(const QString &value);
/// The value that the text after "key=" stands for: quotes and escapes
/// resolved, blanks around an unquoted value dropped, a ';' outside quotes
/// starting a comment. A comma is kept as written.
QString decode(QByteArrayView text);

} // namespace IniValue
