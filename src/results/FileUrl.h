#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QUrl>
#include <optional>

// File URLs carry a path's exact bytes, percent-encoded: a name that is not
// valid UTF-8 survives the trip to the desktop's opener, a file manager or a
// drop, where decoding it to text first would replace its odd bytes.

/// The file URL of a local path given as bytes.
QUrl fileUrl(QByteArrayView path);

/// The exact path bytes of a file URL on this machine; nothing for any other
/// URL (another scheme, or a host other than this one).
std::optional<QByteArray> localPathOf(const QUrl &url);

/// The folder that holds a path: everything before its last "/"; "/" for an
/// entry of the root.
QByteArray containingFolder(QByteArrayView path);
